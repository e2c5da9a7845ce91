#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the MQTT check benchmark and runs it against a mosquitto broker of its own on a free port of the
# loopback address (never the system's service): one module, and 40 modules that share the broker.
# Usage: bench/mqttcheck.sh [--rounds n]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
scripts/packages.sh mosquitto libmosquitto-dev
bench/build.sh confdev-mqttcheckbench
exec "$confdev_build"/bench/mqttcheck/confdev-mqttcheckbench "$@"
