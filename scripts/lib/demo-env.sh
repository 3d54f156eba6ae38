# Sourced by the demo and the screenshot: the fixture directory on a private slapd, a signed-in
# user of its domain, and a private copy of the simulated organisation. Call demo_env_stop at exit.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${VELMARO_BUILD_DIR:-$root/build}"
demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/velmaro-demo.XXXXXX")"

demo_env_stop() {
    if [ -f "$demo_dir/slapd/slapd.pid" ]; then
        kill "$(cat "$demo_dir/slapd/slapd.pid")" 2>/dev/null || true
    fi
    rm -rf "$demo_dir"
}

demo_env_start() {
    local port=$((20000 + RANDOM % 20000))
    mkdir -p "$demo_dir/slapd" "$demo_dir/home"
    LDAPURI="$("$root/tools/directory/start-slapd" "$demo_dir/slapd" "$port" | tail -n 1)"
    export LDAPURI
    "$build/tools/directory/velmaro-write-ccache" "FILE:$demo_dir/krb5cc" "jsmith@corp.example.com"
    export KRB5CCNAME="FILE:$demo_dir/krb5cc"
    cp "$root/tools/exchange-sim/orgs/fixture.json" "$demo_dir/state.json"
    export EXCHANGE_SIM_STATE="$demo_dir/state.json"
    export EXCHANGE_SIM_JOURNAL="$demo_dir/journal.jsonl"
    export PATH="$root/tools/exchange-sim/bin:$PATH"
    # Remembered lists of the demo stay in the demo folder, not in the user's own settings.
    export XDG_CONFIG_HOME="$demo_dir/home"
}
