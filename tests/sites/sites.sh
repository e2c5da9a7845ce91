#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Many sites in network namespaces of their own, driven by Ansible over SSH: a controller namespace, and
# per site a site host namespace (its own sshd on the management link to the controller) with a second
# link to a segment namespace where confdev-devsim --udp simulates the site's modules. The site hosts run
# confdev-cli from the build tree (the namespaces share this machine's files). Keys, configurations and
# outputs live in one temporary folder; nothing is sent outside the namespaces, and no system sshd or
# user's ssh setting is used.
# Sourced by tests/sites/tst_sites.sh and bench/sites/run.sh; needs root, iproute2, openssh-server,
# openssh-client and ansible-core. The caller runs sites_down on every exit path.
#
#   sites_up DIR SITES MODULES      namespaces, links, keys, sshd, inventory and site files in DIR
#   sims_start [devsim options]     a fresh simulator on every segment (stdout DIR/siteN/sim.out)
#   sites_playbook [options]        the example playbook on every site, from the controller
#   sites_module PATTERN MODULE ARGS  one module of the collection on those hosts, results in DIR/results/
#   site_writes N                   the writes and commands site N's simulator received so far
#   sites_down                      ends every process in the namespaces and removes them

sites_prefix="cds$$"
sites_dir=""
sites_count=0
sites_modules=0
sites_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Site n's modules: ids counted up from this one, as the simulator counts them.
site_first_uid() { printf '3a0c1b2d4e5f%04x00000000' "$1"; }
site_uid() { printf '3a0c1b2d4e5f%04x%08x' "$1" "$2"; }

_sites_wait_up() {
  local ns=$1 dev=$2
  for _ in $(seq 200); do
    ip -n "$ns" link show "$dev" 2>/dev/null | grep -q 'state UP' && return 0
    sleep 0.025
  done
  echo "sites: $dev in $ns did not come up" >&2
  return 1
}

# The site file of site n: the Ethernet and MQTT defaults, and each module its own address and client id.
_sites_site_file() {
  local n=$1 k
  printf '{\n  "format": "confdev-site",\n  "version": 1,\n  "defaults": {\n'
  printf '    "eth": {"dhcpEn": false, "protoA": true, "protoB": true, "ip": "192.168.%d.2", "mask": "255.255.255.0",\n' "$n"
  printf '            "gateway": "192.168.%d.1", "dns1": "192.168.%d.1", "dns2": "192.168.%d.1"},\n' "$n" "$n" "$n"
  printf '    "mqtt": {"enable": true, "pubMode": 1, "pubIntervalSec": 20, "pubTopic": "plant/site%d/io",\n' "$n"
  printf '             "subTopic": "plant/site%d/set", "type": 0, "serverAddr": "broker.site%d.example",\n' "$n" "$n"
  printf '             "serverPort": 1883, "userName": "site%d", "password": null, "clientId": "",\n' "$n"
  printf '             "productKey": "", "deviceName": "", "deviceSecret": null}\n  },\n  "modules": {\n'
  for k in $(seq 0 $((sites_modules - 1))); do
    printf '    "%s": {"eth": {"ip": "192.168.%d.%d"}, "mqtt": {"clientId": "site%d-m%d"}}%s\n' \
      "$(site_uid "$n" "$k")" "$n" $((k + 10)) "$n" "$k" "$([ "$k" -lt $((sites_modules - 1)) ] && echo ,)"
  done
  printf '  }\n}\n'
}

sites_up() {
  sites_dir=$1 sites_count=$2 sites_modules=$3
  local n
  mkdir -p -m 0700 "$sites_dir/keys" "$sites_dir/sites" "$sites_dir/home" "$sites_dir/tmp" "$sites_dir/tmp/remote" \
    "$sites_dir/cp"
  chmod 700 "$sites_dir"
  ssh-keygen -q -t ed25519 -N '' -f "$sites_dir/keys/host" -C sites-host
  ssh-keygen -q -t ed25519 -N '' -f "$sites_dir/keys/user" -C sites-user
  cp "$sites_dir/keys/user.pub" "$sites_dir/keys/authorized_keys"
  # sshd's privilege separation needs its empty directory, as the service would make it.
  [ -d /run/sshd ] || install -d -m 0755 /run/sshd

  ip netns add "${sites_prefix}c"
  ip -n "${sites_prefix}c" link set lo up
  cat >"$sites_dir/ssh_config" <<EOF
Host *
  User root
  IdentityFile $sites_dir/keys/user
  IdentitiesOnly yes
  UserKnownHostsFile $sites_dir/keys/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 10
EOF
  {
    echo '[sites]'
    for n in $(seq "$sites_count"); do echo "site$n ansible_host=10.200.$n.2"; done
    echo
    echo '[sites:vars]'
    echo "ansible_python_interpreter=/usr/bin/python3"
    echo "confdev_cli=$CLI"
    echo "confdev_sites=$sites_dir/sites"
  } >"$sites_dir/inventory.ini"
  : >"$sites_dir/keys/known_hosts"

  for n in $(seq "$sites_count"); do
    local site="${sites_prefix}s$n" seg="${sites_prefix}g$n" d="$sites_dir/site$n"
    mkdir -p "$d"
    ip netns add "$site"
    ip netns add "$seg"
    ip -n "$site" link set lo up
    ip -n "$seg" link set lo up
    ip link add "m$n" netns "${sites_prefix}c" type veth peer name mgmt netns "$site"
    ip link add seg netns "$site" type veth peer name eth0 netns "$seg"
    ip -n "${sites_prefix}c" addr add "10.200.$n.1/24" dev "m$n"
    ip -n "$site" addr add "10.200.$n.2/24" dev mgmt
    ip -n "$site" addr add 10.1.0.1/24 dev seg
    ip -n "$seg" addr add 10.1.0.2/24 dev eth0
    ip -n "${sites_prefix}c" link set "m$n" up
    ip -n "$site" link set mgmt up
    ip -n "$site" link set seg up
    ip -n "$seg" link set eth0 up
    cat >"$d/sshd_config" <<EOF
ListenAddress 10.200.$n.2
Port 22
HostKey $sites_dir/keys/host
PidFile $d/sshd.pid
AuthorizedKeysFile $sites_dir/keys/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PrintMotd no
MaxStartups 100:30:200
LogLevel ERROR
Subsystem sftp /usr/lib/openssh/sftp-server
EOF
    ip netns exec "$site" /usr/sbin/sshd -D -e -f "$d/sshd_config" 2>"$d/sshd.err" &
    echo "10.200.$n.2 $(cut -d' ' -f1,2 "$sites_dir/keys/host.pub")" >>"$sites_dir/keys/known_hosts"
    _sites_site_file "$n" >"$sites_dir/sites/site$n.json"
  done
  for n in $(seq "$sites_count"); do
    _sites_wait_up "${sites_prefix}c" "m$n" && _sites_wait_up "${sites_prefix}s$n" seg && \
      _sites_wait_up "${sites_prefix}g$n" eth0 || return 1
    for _ in $(seq 200); do
      ip netns exec "${sites_prefix}c" bash -c "exec 3<>/dev/tcp/10.200.$n.2/22" 2>/dev/null && break
      sleep 0.025
    done
  done
}

# A fresh simulator of MODULES modules on every segment, with the given options; waits until all serve.
sims_start() {
  local n
  sims_stop
  for n in $(seq "$sites_count"); do
    ip netns exec "${sites_prefix}g$n" "$DEVSIM" --udp --quiet --modules "$sites_modules" \
      --mcu-id "$(site_first_uid "$n")" --mac "02-00-00-00-$(printf %02x "$n")-00" "$@" \
      >"$sites_dir/site$n/sim.out" 2>"$sites_dir/site$n/sim.err" &
  done
  for n in $(seq "$sites_count"); do
    for _ in $(seq 400); do
      grep -q '^ready:' "$sites_dir/site$n/sim.err" 2>/dev/null && break
      sleep 0.025
    done
    grep -q '^ready:' "$sites_dir/site$n/sim.err" || { echo "sites: simulator of site $n did not start" >&2; return 1; }
  done
}

_sites_end_in() {
  local pids
  pids=$(ip netns pids "$1" 2>/dev/null) || return 0
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null || true
  for _ in $(seq 100); do
    [ -z "$(ip netns pids "$1" 2>/dev/null)" ] && return 0
    sleep 0.02
  done
  # shellcheck disable=SC2046
  kill -9 $(ip netns pids "$1" 2>/dev/null) 2>/dev/null || true
}

sims_stop() {
  local n
  for n in $(seq "$sites_count"); do _sites_end_in "${sites_prefix}g$n"; done
}

# An Ansible program from the controller namespace, with Ansible's files kept in the run's folder.
_sites_run() {
  ip netns exec "${sites_prefix}c" env HOME="$sites_dir/home" ANSIBLE_LOCAL_TEMP="$sites_dir/tmp" \
    ANSIBLE_REMOTE_TEMP="$sites_dir/tmp/remote" ANSIBLE_COLLECTIONS_PATH="$sites_root/ansible" \
    ANSIBLE_SSH_CONTROL_PATH_DIR="$sites_dir/cp" \
    ANSIBLE_SSH_ARGS="-F $sites_dir/ssh_config -o ControlMaster=auto -o ControlPersist=60s" \
    ANSIBLE_PIPELINING=true ANSIBLE_FORKS=10 ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=false \
    timeout 600 "$@"
}

# The example playbook on every site.
sites_playbook() {
  _sites_run ansible-playbook -i "$sites_dir/inventory.ini" "$sites_root/ansible/examples/site.yml" "$@"
}

# One module of the collection on the hosts of pattern, each host's result as JSON in DIR/results/<host>:
# sites_module PATTERN MODULE '{ARGS as JSON}' [ansible options] (the cli option added); the status is ansible's.
sites_module() {
  local pattern=$1 module=$2 args="{\"cli\": \"$CLI\", ${3#\{}"
  shift 3
  rm -rf "$sites_dir/results"
  _sites_run ansible -i "$sites_dir/inventory.ini" "$pattern" -m "confdev.fleet.$module" -a "$args" \
    -t "$sites_dir/results" "$@"
}

site_writes() {
  grep -c -E '^(write|command) ' "$sites_dir/site$1/sim.out" || true
}

sites_down() {
  local n
  for n in $(seq "$sites_count"); do
    _sites_end_in "${sites_prefix}g$n"
    _sites_end_in "${sites_prefix}s$n"
  done
  _sites_end_in "${sites_prefix}c"
  for n in $(seq "$sites_count"); do
    ip netns del "${sites_prefix}g$n" 2>/dev/null || true
    ip netns del "${sites_prefix}s$n" 2>/dev/null || true
  done
  ip netns del "${sites_prefix}c" 2>/dev/null || true
}
