#!/bin/bash
# A throw-away directory server for tests.
#   slapd_server.sh start DIR PORT INFO   a slapd with one back-mdb database under DIR (in /tmp),
#                                         the made-up staff of staff_entries below loaded by
#                                         slapadd, on the first free loopback port from PORT;
#                                         writes "port=..." and "entries=..." to INFO
#   slapd_server.sh stop DIR [INFO]       stop it by its pid, remove DIR and INFO
# The server's size limit is below the number of entries, so that only a
# paged search reads them all; its default search base is the suffix, so
# that a search from the root finds them.
set -eu

cmd=${1:?usage: slapd_server.sh start DIR PORT INFO | stop DIR [INFO]}
dir=${2:?missing DIR}
here=$(cd "$(dirname "$0")" && pwd)
suffix="dc=calvane,dc=test"

stop_server() {
    if [ -f "$dir/slapd.pid" ]; then
        pid=$(cat "$dir/slapd.pid")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$dir"
}

b64() { printf '%s' "$1" | base64 -w0; }

# The directory's people, in load order: 140 numbered staff with every
# attribute, and the cases a lookup must survive.
staff_entries() {
    printf 'dn: %s\nobjectClass: dcObject\nobjectClass: organization\ndc: calvane\no: Calvane Test\n\n' "$suffix"
    printf 'dn: ou=people,%s\nobjectClass: organizationalUnit\nou: people\n\n' "$suffix"
    for i in $(seq -w 1 140); do
        printf 'dn: uid=s%s,ou=people,%s\nobjectClass: inetOrgPerson\nobjectClass: staffMember\n' "$i" "$suffix"
        printf 'uid: s%s\ncn: Staff %s\nsn: Staff\nmail: staff%s@calvane.test\n' "$i" "$i" "$i"
        printf 'department: D%s\nmobile: 012-%s\ntelephoneNumber: 03-%s\n\n' "$((10#$i % 7))" "$i" "$i"
    done
    # Two people of one name: a pick takes the first.
    printf 'dn: uid=lee1,ou=people,%s\nobjectClass: inetOrgPerson\nobjectClass: staffMember\n' "$suffix"
    printf 'uid: lee1\ncn: Lee Wong\nsn: Wong\nmail: lee.first@calvane.test\ndepartment: ENG\nmobile: 011-1\ntelephoneNumber: 03-1\n\n'
    printf 'dn: uid=lee2,ou=people,%s\nobjectClass: inetOrgPerson\nobjectClass: staffMember\n' "$suffix"
    printf 'uid: lee2\ncn: Lee Wong\nsn: Wong\nmail: lee.second@calvane.test\ndepartment: STO\nmobile: 011-2\ntelephoneNumber: 03-2\n\n'
    printf 'dn: uid=obrien,ou=people,%s\nobjectClass: inetOrgPerson\nobjectClass: staffMember\n' "$suffix"
    printf "uid: obrien\ncn: Pat O'Brien\nsn: O'Brien\nmail: pat@calvane.test\ndepartment: ADM\n\n"
    printf 'dn: uid=zoe,ou=people,%s\nobjectClass: inetOrgPerson\nobjectClass: staffMember\n' "$suffix"
    printf 'uid: zoe\ncn:: %s\nsn:: %s\nmail: zoe@calvane.test\ndepartment:: %s\ntelephoneNumber: 03-9\n\n' \
        "$(b64 'Zoë Ångström')" "$(b64 'Ångström')" "$(b64 'Forsøg')"
    # A person with a name and nothing else.
    printf 'dn: uid=bare,ou=people,%s\nobjectClass: inetOrgPerson\nuid: bare\ncn: Bare Name\nsn: Name\n\n' "$suffix"
    # Objects without a name: a group of devices and two devices.
    printf 'dn: ou=devices,%s\nobjectClass: organizationalUnit\nou: devices\n\n' "$suffix"
    for d in 1 2; do
        printf 'dn: uid=clock%s,ou=devices,%s\nobjectClass: account\nuid: clock%s\n\n' "$d" "$suffix" "$d"
    done
    for i in $(seq 1 4); do
        printf 'dn: uid=t%s,ou=people,%s\nobjectClass: inetOrgPerson\nobjectClass: staffMember\n' "$i" "$suffix"
        printf 'uid: t%s\ncn: Temp %s\nsn: Temp\ndepartment: TMP\n\n' "$i" "$i"
    done
}

case "$cmd" in
start)
    port=${3:?missing PORT}
    info=${4:?missing INFO}
    case "$dir" in /tmp/*) ;; *) echo "slapd_server: DIR must be under /tmp" >&2; exit 1 ;; esac
    stop_server
    mkdir -p "$dir/data"
    cp "$here/staff.schema" "$dir/staff.schema"
    cat >"$dir/slapd.conf" <<CONF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
include $dir/staff.schema
modulepath /usr/lib/ldap
moduleload back_mdb
pidfile $dir/slapd.pid
defaultsearchbase "$suffix"
sizelimit size.soft=100 size.hard=unlimited size.prtotal=unlimited
database mdb
maxsize 16777216
suffix "$suffix"
rootdn "cn=admin,$suffix"
directory $dir/data
CONF
    staff_entries >"$dir/staff.ldif"
    slapadd -q -f "$dir/slapd.conf" -l "$dir/staff.ldif" >"$dir/slapadd.log" 2>&1
    # A port taken meanwhile (another server, or the local end of some
    # connection) fails the start: the next one is tried.
    for try in $(seq 20); do
        while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
        slapd -f "$dir/slapd.conf" -h "ldap://127.0.0.1:$port/" >"$dir/slapd.log" 2>&1 && break
        [ "$try" -lt 20 ] || exit 1
        port=$((port + 1))
    done
    for _ in $(seq 100); do
        ldapsearch -x -LLL -H "ldap://127.0.0.1:$port/" -b "" -s base >/dev/null 2>&1 && break
        sleep 0.1
    done
    entries=$(grep -c '^dn:' "$dir/staff.ldif")
    printf 'port=%s\nentries=%s\n' "$port" "$entries" >"$info"
    ;;
stop)
    stop_server
    [ -z "${3:-}" ] || rm -f "$3"
    ;;
*)
    echo "usage: slapd_server.sh start DIR PORT INFO | stop DIR [INFO]" >&2
    exit 2
    ;;
esac
