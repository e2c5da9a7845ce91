#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds confdev-cli and the simulator, installs Ansible and the SSH server when missing, and drives many
# sites at once with the collection's example playbook, as root inside a private network namespace that
# holds every namespace the run makes and removes, so that nothing it sends reaches this machine's network.
# Usage: bench/sites.sh [--sites n] [--modules n] [--rounds n] [--loss percent]
set -euo pipefail
cd "$(dirname "$0")/.."
bench/build.sh confdev-cli
bench/build.sh confdev-devsim
scripts/packages.sh ansible-core openssh-server openssh-client
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
exec "${sudo_cmd[@]}" unshare --net -- bash bench/sites/run.sh "$@"
