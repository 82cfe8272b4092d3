#!/usr/bin/env bash
# The environment library's XML session against xmllint, both ways:
# documents that xmllint writes (UTF-8, windows-1251, formatted, canonical,
# with a DTD's entities and defaults, CDATA, comments, instructions, either
# quote) are read and saved again, and xmllint's canonical form of the copy
# equals that of the original; documents the session builds are well-formed
# to xmllint and hold what was put in; malformed documents are refused by
# both and leave no copy behind.
#   xml_readers.sh <folder of xml_sample.exe and trw8evp.dll>
set -euo pipefail
bin=$1
command -v xmllint >/dev/null || { echo "xml_readers.sh: xmllint is missing (tools/env.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
sample() { wine "$bin/xml_sample.exe" "$@" | tr -d '\r'; }
w() { winepath -w "$work/$1"; }
fails=0
fail() { echo "xml_readers.sh: $*" >&2; fails=$((fails + 1)); }

cat > source.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE бланк [
  <!ENTITY org "ООО &quot;Рога и копыта&quot;">
  <!ENTITY full "&org; — &#x4E2D;">
  <!ATTLIST поле вид CDATA "текст">
]>
<!-- до корня -->
<?программа параметр="1"?>
<бланк версия='2' кавычки="'одинарные'" двойные='"двойные"'>
  <поле имя="сумма" пробелы="  a  b  ">1 234,50</поле>
  <поле вид="число">&full;</поле>
  <![CDATA[<не тег> & ]] > ]]>
  <смесь>до<i>внутри</i>после &lt;&amp;&gt; &#169; &#x1F600;</смесь>
  <!-- комментарий внутри -->
  <пусто/><пусто></пусто>
  <строки>первая
вторая&#13;
	табуляция</строки>
</бланк>
<!-- после корня -->
XML
xmllint --noout source.xml
xmllint --c14n source.xml > expected.c14n
# The forms xmllint writes.
xmllint --encode windows-1251 source.xml > cp1251.xml
xmllint --noent --encode windows-1251 source.xml > noent1251.xml
xmllint --format source.xml > formatted.xml
xmllint --c14n source.xml > canonical.xml
grep -q 'encoding="windows-1251"' cp1251.xml || fail "xmllint did not write windows-1251"
# A hand-written windows-1251 document with single quotes in its declaration.
iconv -f UTF-8 -t CP1251 > single.xml <<'XML'
<?xml version='1.0' encoding='windows-1251'?>
<список><бланк имя='Акт №1' сумма="10"/><бланк имя='Счёт'>«текст»</бланк></список>
XML
for f in cp1251 noent1251 formatted canonical source single; do
  rm -f copy.xml
  out=$(sample copy "$(w $f.xml)" "$(w copy.xml)") || { fail "$f.xml was refused: $out"; continue; }
  xmllint --noout copy.xml || { fail "the copy of $f.xml is not well-formed"; continue; }
  if [ $f = single ]; then
    cmp <(xmllint --c14n single.xml) <(xmllint --c14n copy.xml) || fail "the copy of single.xml differs"
  elif [ $f = formatted ]; then
    cmp <(xmllint --c14n formatted.xml) <(xmllint --c14n copy.xml) || fail "the copy of formatted.xml differs"
  else
    cmp expected.c14n <(xmllint --c14n copy.xml) || { fail "the copy of $f.xml differs"; diff expected.c14n <(xmllint --c14n copy.xml) | head -20; }
  fi
done
head -c 200 copy.xml | grep -q "encoding='windows-1251'\|encoding=\"windows-1251\"" || fail "the 1251 document was not saved in 1251"

# Documents the session builds.
out=$(sample build "$(winepath -w "$work")") || fail "building failed: $out"
for f in built1251 builtutf8; do
  xmllint --noout $f.xml || fail "$f.xml is not well-formed"
done
grep -q 'encoding="windows-1251"' built1251.xml && grep -q 'encoding="UTF-8" standalone="yes"' builtutf8.xml ||
  fail "the declarations were not written as given"
printf '%s' '<бланк>
  <первый></первый>
  <поле имя="A&amp;B &lt;&quot;кавычки&quot;> '"'"'один'"'"'&#x9;таб&#xD;&#xA;строка">текст ]]&gt; &amp; &lt;b&gt;&#xD;
вторая<пустой></пустой></поле><i z="中😀">中</i>
</бланк>' > built.c14n
cmp built.c14n <(xmllint --c14n built1251.xml) || { fail "built1251.xml holds other content"; diff built.c14n <(xmllint --c14n built1251.xml); }
cmp built.c14n <(xmllint --c14n builtutf8.xml) || fail "builtutf8.xml holds other content"

# Malformed documents: both refuse them, and no copy is left.
n=0
while IFS= read -r doc; do
  n=$((n + 1))
  printf '%s' "$doc" > bad$n.xml
  if xmllint --noout bad$n.xml 2>/dev/null; then fail "xmllint accepts bad$n.xml: $doc"; fi
  rm -f copy.xml
  if out=$(sample copy "$(w bad$n.xml)" "$(w copy.xml)"); then fail "bad$n.xml was read: $doc"; fi
  [ -e copy.xml ] && fail "bad$n.xml left a copy"
  echo "bad$n: $out"
done <<'BAD'
<a><b></a>
<a>&nope;</a>
<a/><b/>
text<a/>
<a x='1' x='2'/>
<a x='<'/>
<a x="1/>
<a><!-- a -- b --></a>
<a><![CDATA[x</a>
<a>&#1;</a>
<a><?xml version="1.0"?></a>
<?xml version="1.0" encoding="koi7-unknown"?><a/>
BAD
printf '<?xml version="1.0" encoding="UTF-8"?><a>\xC3\x28</a>' > badbytes.xml
if sample copy "$(w badbytes.xml)" "$(w copy2.xml)" >/dev/null; then fail "bad UTF-8 bytes were read"; fi

if [ $fails -gt 0 ]; then echo "xml_readers.sh: $fails failed" >&2; exit 1; fi
echo "xml_readers.sh: all passed"
