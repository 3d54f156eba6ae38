# Sourced by the demo and the screenshot: the fixture directory on a private slapd that, as Active
# Directory, refuses anonymous searches; a private Kerberos realm whose KDC signs the user in (kinit
# from the user's keytab into the credential cache the console reads); and a private copy of the
# simulated organisation. Call demo_env_stop at exit.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${VELMARO_BUILD_DIR:-$root/build}"
demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/velmaro-demo.XXXXXX")"

demo_env_stop() {
    local pidfile
    for pidfile in "$demo_dir/slapd/slapd.pid" "$demo_dir/realm/krb5kdc.pid"; do
        if [ -f "$pidfile" ]; then
            kill "$(cat "$pidfile")" 2>/dev/null || true
        fi
    done
    rm -rf "$demo_dir"
}

demo_env_start() {
    local kdc_port=$((20000 + RANDOM % 20000))
    local ldap_port=$((20000 + RANDOM % 20000))
    mkdir -p "$demo_dir/realm" "$demo_dir/slapd" "$demo_dir/home"
    "$root/tools/directory/start-realm" "$demo_dir/realm" "$kdc_port"
    LDAPURI="$(VELMARO_SLAPD_REALM="$demo_dir/realm" "$root/tools/directory/start-slapd" "$demo_dir/slapd" \
        "$ldap_port" | tail -n 1)"
    export LDAPURI
    export KRB5_CONFIG="$demo_dir/realm/krb5.conf"
    # The directory's service principal names the host of the URI; libldap must not replace it.
    export LDAPSASL_NOCANON=on
    export KRB5CCNAME="FILE:$demo_dir/krb5cc"
    local user_principal
    # shellcheck source=/dev/null
    user_principal="$(source "$demo_dir/realm/realm.env" && echo "$user_principal")"
    kinit -k -t "$demo_dir/realm/user.keytab" "$user_principal"
    # The fixture with the monitor's move and export requests, so the monitors have rows to show.
    cp "$root/tools/exchange-sim/orgs/${VELMARO_DEMO_ORG:-monitor.json}" "$demo_dir/state.json"
    export EXCHANGE_SIM_STATE="$demo_dir/state.json"
    export EXCHANGE_SIM_JOURNAL="$demo_dir/journal.jsonl"
    export PATH="$root/tools/exchange-sim/bin:$PATH"
    # Remembered lists of the demo stay in the demo folder, not in the user's own settings.
    export XDG_CONFIG_HOME="$demo_dir/home"
}
