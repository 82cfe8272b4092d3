#!/usr/bin/env bash
# dBASE files that programs write open in another program: trwlang runs a
# program that writes records through a table object and through the DBF
# statements, and appends a record to a file in code page 1251 made outside;
# Python's dbfread (Debian's python3-dbfread) then reads every file back and
# the Cyrillic must be exact in both code pages.
#   dbf_reader.sh <folder of trwlang.exe>
set -euo pipefail
bin=$1
py=/usr/bin/python3
$py -c "import dbfread" || { echo "dbf_reader.sh: python3-dbfread is missing (tools/env.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A file of another program, in 1251: one C field NAME of 12, one record.
$py - <<'EOF'
import struct
name = "Привет ёЁ№".encode("cp1251").ljust(12, b" ")
header = struct.pack("<BBBBIHH16xBB2x", 3, 124, 1, 1, 1, 65, 13, 0, 0xC9)
field = b"NAME".ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([12, 0]) + b"\0" * 14
open("WIN.DBF", "wb").write(header + field + b"\r" + b" " + name + b"\x1a")
EOF

iconv -f UTF-8 -t CP1251 >prog.txt <<'EOF'
Т = БД_СОЗДАТЬ("GOODS")
Т.ЗАП_ПОЛЕ("NAME", "Ёлка №1 ёж", 20)
Т.ЗАП_ПОЛЕ("PRICE", 12.5, 10, 2)
Т.ЗАП_ПОЛЕ("D", 01.02.2024)
Т.ЗАП_ПОЛЕ("OK", ДА)
Т.ЗАПИСАТЬ
Т.ЗАП_ПОЛЕ("NAME", "Съешь же ещё этих булок")
Т.ЗАП_ПОЛЕ("PRICE", 4)
Т.ЗАП_ПОЛЕ("OK", НЕТ)
Т.ЗАПИСАТЬ
Т.ЗАКРЫТЬ
БД_СОЗДАТЬ("LOG")
БД_ПОЛЕ("TEXT", "ЭЮЯ эюя ЁЁ", 30)
БД_ПОЛЕ("N", 7)
БД_ЗАПИСАТЬ
БД_ПЕРЕЙТИ(1)
БД_СЧИТАТЬ
БД_ПОЛЕ("TEXT", "Замена: Щука")
БД_ЗАМЕНИТЬ
БД_ЗАКРЫТЬ
В = БД_ОТКРЫТЬ("WIN")
П = В.ПОЛЕ("NAME")
В.ЗАП_ПОЛЕ("NAME", "Мир «ёЁ»")
В.ЗАПИСАТЬ
В.ЗАКРЫТЬ
EOF

out=$(wine "$bin/trwlang.exe" prog.txt 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}") || { echo "$out"; echo "dbf_reader.sh: the program failed" >&2; exit 1; }
echo "$out"
grep -qx 'П = Привет ёЁ№' <<<"$out" || { echo "dbf_reader.sh: the 1251 file read wrongly" >&2; exit 1; }

$py - <<'EOF'
import datetime
from dbfread import DBF

def rows(name):
    table = DBF(name)
    return table.encoding, [dict(r) for r in table]

enc, goods = rows("GOODS.DBF")
assert enc == "cp866", enc
assert goods == [
    {"NAME": "Ёлка №1 ёж", "PRICE": 12.5, "D": datetime.date(2024, 2, 1), "OK": True},
    {"NAME": "Съешь же ещё этих булок"[:20], "PRICE": 4.0, "D": datetime.date(2024, 2, 1), "OK": False},
], goods
enc, log = rows("LOG.DBF")
assert enc == "cp866", enc
assert log == [{"TEXT": "Замена: Щука", "N": 7}], log
enc, win = rows("WIN.DBF")
assert enc == "cp1251", enc
assert [r["NAME"] for r in win] == ["Привет ёЁ№", "Мир «ёЁ»"], win
print("dbfread reads every file exactly")
EOF
