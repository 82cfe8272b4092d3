#!/usr/bin/env bash
# HTTPS requests of a program (trwlang, both engines) to two servers on
# "localhost" started here: one whose certificate the prefix trusts (added to
# the local machine's "Root" store by certroot.exe), one whose certificate it
# does not know. Certificate checks stay on: the first answers, the second
# is refused, and the refusal is logged "HTTP: ..." in error.log.
set -uo pipefail
bin="$1"
work=$(mktemp -d)
servers=()
trap 'for p in "${servers[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

for name in trusted strange; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -addext subjectAltName=DNS:localhost \
    -keyout $name.key -out $name.pem 2>/dev/null || fail "openssl made no $name certificate"
done
openssl x509 -in trusted.pem -outform der -out trusted.der
echo -n "over https" > hello.txt

serve() {
  python3 - "$1" > "$1.port" 2>"$1.err" <<'PY' &
import http.server, ssl, sys
name = sys.argv[1]
server = http.server.HTTPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(name + ".pem", name + ".key")
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
  servers+=($!)
}
serve trusted
serve strange
for i in $(seq 1 50); do [ -s trusted.port ] && [ -s strange.port ] && break; sleep 0.2; done
trusted=$(cat trusted.port) strange=$(cat strange.port)
[ -n "$trusted" ] && [ -n "$strange" ] || fail "the servers did not start: $(cat *.err)"

wine "$bin/certroot.exe" trusted.der || fail "the certificate was not added to the Root store"

iconv -f UTF-8 -t CP1251 > prog.trl <<PROG
Р1 = HTTP_ЗАПРОС("https://localhost:$trusted/hello.txt", "", "&ответ")
СОЗДАТЬ(Л, ТИП_СПИСОК)
П = СПИСОК_АТРИБУТОВ("&ответ", Л)
Т = Л.СТРОКА(1)
Р2 = HTTP_ЗАПРОС("https://localhost:$strange/hello.txt", "", "&чужой")
К = АТРИБУТ("http_code")
PROG
for engine in "" --interpret; do
  rm -f error.log
  wine "$bin/trwlang.exe" $engine prog.trl 2>&1 | tr -d '\r' > out.txt
  for want in 'Р1 = ДА' 'Т = over https' 'Р2 = НЕТ' 'К = 12157'; do
    grep -q -x -F "$want" out.txt || { cat out.txt; fail "not printed: $want ($engine)"; }
  done
  grep -q 'HTTP: ' error.log || fail "the refusal is not in error.log ($engine)"
done
echo PASS
