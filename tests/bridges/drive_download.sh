#!/usr/bin/env bash
# ПОЛУЧИТЬ_ФАЙЛ in the real program: an item of the site's own menu runs a
# line of the blank language that downloads a megabyte from a slow server
# started here. The progress panel "Загрузка файла ..." shows while it
# comes, then the line's message says it came, and the file is whole. With
# TRW_SHOT_DIR set, screenshots are left there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../shell/drive_lib.sh"
drive_begin "$1"

python3 - > slow.port 2>slow.err <<'PY' &
import http.server, time
class Slow(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(1 << 20))
        self.end_headers()
        for i in range(64):
            self.wfile.write(bytes([65 + i % 26]) * (1 << 14))
            self.wfile.flush()
            time.sleep(0.15)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Slow)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
slow=$!
trap 'kill $slow 2>/dev/null; rm -rf "$work"' EXIT
for i in $(seq 1 50); do [ -s slow.port ] && break; sleep 0.2; done
port=$(cat slow.port)
[ -n "$port" ] || fail "the slow server did not start: $(cat slow.err)"

first_start
close_main
cp1251 >TRMENU.INI <<'INI'
[Custom0]
Text=Сеть
File=C0.MNU
Pos=Begin
INI
cp866 >C0.MNU <<MNU
["Загрузить",Ф,"Р = ПОЛУЧИТЬ_ФАЙЛ(""http://127.0.0.1:$port/big.bin"", ""got.bin"", """") СООБЩЕНИЕ(?(Р, ""Файл загружен"", ""Файл не загружен""))"]
MNU

log_in
main=$(await "$title")
to_front "$main"
xdotool key F10; sleep 0.3; xdotool key Down; sleep 0.5; xdotool key Return
# The wait panel with its stop button over the status bar.
await_tree '^ +TrAbortWin\|' || fail "no progress panel of the download: $(tree)"
sleep 1
shot download-progress
sleep 0.8
sleep 1
shot download-progress
box 'Файл загружен' "the download did not end well" download-done
[ "$(stat -c %s got.bin 2>/dev/null)" = 1048576 ] || fail "the file is not whole: $(stat -c %s got.bin 2>/dev/null)"
close_main
echo "PASS"
