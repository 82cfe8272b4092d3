#!/usr/bin/env bash
# ОТПРАВИТЬ_ПИСЬМО of a program (trwlang, both engines): the test registers
# its mail client (trwmapi.dll) as the system's, which Wine's mapi32 calls,
# and starts an SMTP sink; the mail the sink receives has the recipients, the
# copy, the subject, the text (a list joined by line breaks) and both files.
set -uo pipefail
bin="$1"
work=$(mktemp -d)
sink=""
trap '[ -n "$sink" ] && kill "$sink" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

# The sink: every mail as "RCPT ..." lines and the data, into mail-N.txt.
python3 - > sink.port 2>sink.err <<'PY' &
import socket, itertools
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
for number in itertools.count(1):
    conn, _ = server.accept()
    f = conn.makefile("rwb")
    def say(text):
        f.write((text + "\r\n").encode()); f.flush()
    say("220 sink")
    lines = []
    while True:
        line = f.readline()
        if not line:
            break
        command = line.decode("latin-1").rstrip("\r\n")
        if command.upper().startswith("RCPT"):
            lines.append(command)
            say("250 ok")
        elif command.upper() == "DATA":
            say("354 go on")
            while True:
                data = f.readline()
                if data in (b".\r\n", b".\n", b""):
                    break
                lines.append(data.decode("cp1251").rstrip("\r\n"))
            say("250 stored")
        elif command.upper() == "QUIT":
            say("221 bye")
            break
        else:
            say("250 ok")
    conn.close()
    with open("mail-%d.txt" % number, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
PY
sink=$!
for i in $(seq 1 50); do [ -s sink.port ] && break; sleep 0.2; done
export TRW_SMTP_PORT=$(cat sink.port)
[ -n "$TRW_SMTP_PORT" ] || fail "the sink did not start: $(cat sink.err)"
export WINEDEBUG=-all
wine reg add 'HKLM\Software\Clients\Mail' /ve /d TrwTest /f >/dev/null 2>&1 || fail "no mail key"
wine reg add 'HKLM\Software\Clients\Mail\TrwTest' /v DLLPath /d "$(winepath -w "$bin/trwmapi.dll")" /f >/dev/null 2>&1 ||
  fail "no client key"

echo -n "первый" > one.txt
echo -n "second file" > two.bin
iconv -f UTF-8 -t CP1251 > prog.trl <<'PROG'
СОЗДАТЬ(Т, ТИП_СПИСОК)
Т.ДОБАВИТЬ("Добрый день,")
Т.ДОБАВИТЬ("счет во вложении.")
СОЗДАТЬ(Ф, ТИП_СПИСОК)
Ф.ДОБАВИТЬ("one.txt")
Ф.ДОБАВИТЬ("two.bin")
М = ОТПРАВИТЬ_ПИСЬМО("buh@example.ru; boss@example.ru", "Счет 17", Т, Ф, "copy@example.ru")
PROG
n=0
for engine in "" --interpret; do
  n=$((n + 1))
  wine "$bin/trwlang.exe" $engine prog.trl 2>&1 | tr -d '\r' > out.txt
  grep -q -x -F 'М = ДА' out.txt || { cat out.txt; fail "the mail was not sent ($engine)"; }
  for i in $(seq 1 50); do [ -s mail-$n.txt ] && break; sleep 0.2; done
  mail=mail-$n.txt
  for want in 'RCPT TO:<buh@example.ru>' 'RCPT TO:<boss@example.ru>' 'RCPT TO:<copy@example.ru>' \
    'Cc: copy@example.ru' 'Subject: Счет 17' 'Добрый день,' 'счет во вложении.' \
    'Content-Disposition: attachment; filename="one.txt"' 'Content-Disposition: attachment; filename="two.bin"' \
    "$(echo -n 'первый' | base64)" "$(echo -n 'second file' | base64)"; do
    grep -q -x -F -- "$want" "$mail" || { cat "$mail"; fail "the mail lacks: $want ($engine)"; }
  done
done
echo PASS
