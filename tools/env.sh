# Shared by test.sh, bench.sh and run.sh: installs what is missing, builds into
# build/, and starts an X server and a persistent wineserver for the run.
# Source it; it defines trw_setup, trw_build, trw_start_display, trw_stop, and
# trw_prepare, which does all of them in order (stopping at exit).

TRW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TRW_BUILD=${TRW_BUILD:-$TRW_ROOT/build}

trw_setup() {
  local need=()
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
  command -v wine >/dev/null || [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
  command -v Xvfb >/dev/null || need+=(xvfb)
  [ -d /usr/src/googletest ] || need+=(googletest)
  command -v cmake >/dev/null || need+=(cmake)
  command -v ninja >/dev/null || need+=(ninja-build)
  command -v npm >/dev/null || need+=(npm)
  command -v xdotool >/dev/null || need+=(xdotool)
  command -v xev >/dev/null || need+=(x11-utils)
  command -v import >/dev/null || need+=(imagemagick)
  # The outside reader and writer of XML that the XML session is checked against.
  command -v xmllint >/dev/null || need+=(libxml2-utils)
  # The type library of the automation server the COM bridge's tests drive.
  command -v x86_64-w64-mingw32-widl >/dev/null || need+=(mingw-w64-tools)
  # An outside reader of the dBASE files that programs write.
  /usr/bin/python3 -c "import dbfread" 2>/dev/null || need+=(python3-dbfread)
  # Outside readers of the office documents that exports write.
  /usr/bin/python3 -c "import openpyxl" 2>/dev/null || need+=(python3-openpyxl)
  # The outside reader of the Aztec pictures VAztecBarCode.dll writes.
  /usr/bin/python3 -c "import zxingcpp, PIL" 2>/dev/null || need+=(python3-zxing-cpp python3-pil)
  command -v soffice >/dev/null || need+=(libreoffice-calc-nogui libreoffice-writer-nogui)
  # The compiler of the compiled HTML help the help drive opens.
  command -v chmcmd >/dev/null || need+=(fp-utils)
  if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
  fi
  # Debian's wine64 package ships the loader outside PATH.
  if ! command -v wine >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
    export PATH="/usr/lib/wine:$PATH"
  fi
  trw_locale
  trw_printer
  "$TRW_ROOT/tools/fetch-sqlite.sh" "$TRW_BUILD/sqlite"
  "$TRW_ROOT/tools/fetch-expat.sh" "$TRW_BUILD/expat"
}

# What the benchmarks compare with besides bare SQLite: Lua 5.4, a native
# program that lang_bench starts through Wine.
trw_bench_setup() {
  command -v lua5.4 >/dev/null && return 0
  echo "installing: lua5.4"
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq lua5.4 >/dev/null
}

# A real print path for the program: a CUPS queue that writes every job as a PDF
# file into $TRW_PDF_DIR, the default printer of CUPS and so of Wine's prefixes.
TRW_PRINTER=TRWPDF
TRW_PDF_DIR=${TRW_PDF_DIR:-/tmp/trw-pdf}
export TRW_PRINTER TRW_PDF_DIR
trw_printer() {
  local need=() ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  command -v cupsd >/dev/null || need+=(cups)
  [ -f "$ppd" ] || need+=(printer-driver-cups-pdf)
  command -v pdftotext >/dev/null || need+=(poppler-utils)
  if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
  mkdir -p "$TRW_PDF_DIR" && chmod 1777 "$TRW_PDF_DIR"
  grep -qx "Out $TRW_PDF_DIR" /etc/cups/cups-pdf.conf ||
    $sudo sed -i "s|^#\?Out .*|Out $TRW_PDF_DIR|" /etc/cups/cups-pdf.conf
  # Every job a file of its own, even when the titles are the same.
  grep -qx "Label 1" /etc/cups/cups-pdf.conf || $sudo sed -i "s|^#\?Label .*|Label 1|" /etc/cups/cups-pdf.conf
  if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    $sudo cupsd
    local i
    for i in $(seq 1 50); do
      lpstat -r 2>/dev/null | grep -q "is running" && break
      sleep 0.1
    done
  fi
  lpstat -p "$TRW_PRINTER" >/dev/null 2>&1 ||
    $sudo lpadmin -p "$TRW_PRINTER" -E -v cups-pdf:/ -P "$ppd" 2>/dev/null
  lpstat -d 2>/dev/null | grep -q ": $TRW_PRINTER\$" || $sudo lpadmin -d "$TRW_PRINTER"
}

# Makes the PDF queue the default printer of the Wine prefix $WINEPREFIX.
trw_prefix_printer() {
  wine reg add 'HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows' /v Device \
    /d "$TRW_PRINTER,winspool,CUPS:$TRW_PRINTER" /f </dev/null >/dev/null 2>&1
}

# Wine takes its code pages from the host locale: without ru_RU.UTF-8 window
# titles reach X as "???" and typed Russian letters are dropped.
trw_locale() {
  locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8' && return 0
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  if ! command -v localedef >/dev/null || [ ! -d /usr/share/i18n/locales ] ||
     [ ! -e /usr/share/i18n/locales/ru_RU ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq locales >/dev/null
  fi
  $sudo localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
}

trw_build() {
  cmake -S "$TRW_ROOT" -B "$TRW_BUILD" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TRW_ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null &&
  cmake --build "$TRW_BUILD"
}

# Wine draws the caption buttons with Marlett, but Debian's Wine does not load
# its own fonts folder, so another font shows the letters "0 1 r" instead: put
# the font into the prefix's Windows fonts, which Wine always reads.
trw_prefix_fonts() {
  local fonts="$1/drive_c/windows/Fonts" f
  [ -d "$fonts" ] || return 0
  for f in /usr/share/wine/fonts/marlett.ttf; do
    [ -f "$f" ] && [ ! -f "$fonts/$(basename "$f")" ] && cp "$f" "$fonts/"
  done
  return 0
}

trw_started=()
trw_start_display() {
  export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 WINEDEBUG=-all
  export WINEPREFIX="$TRW_BUILD/wineprefix"
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  local n
  for n in $(seq 91 140); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
  done
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  trw_started+=($!)
  export DISPLAY=:$n
  local i
  for i in $(seq 1 50); do
    [ -e /tmp/.X11-unix/X$n ] && break
    sleep 0.1
  done
  if [ ! -d "$WINEPREFIX" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 || true
  fi
  trw_prefix_fonts "$WINEPREFIX"
  [ -f "$WINEPREFIX/.trw-printer" ] || { trw_prefix_printer && touch "$WINEPREFIX/.trw-printer"; }
  # The persistent server daemonises itself; started with & it hangs the first client.
  wineserver -p </dev/null >/dev/null 2>&1
  # Wine's service processes outlive the client that starts them and keep its
  # output open: start them here, so no test's output pipe is held after it ends.
  wine wineboot </dev/null >/dev/null 2>&1 || true
}

trw_stop() {
  # -k returns before the server is gone; a next run must not meet the dying one.
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; fi
  local p
  for p in "${trw_started[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  true
}

# The Wine prefix that every test copies (tools/isolated.sh), made once. Without
# a window manager Wine waits about 2 s at the end of every dialog unless its
# windows are unmanaged; undecorated, Wine draws their caption bars itself.
trw_test_prefix() {
  local prefix="$TRW_BUILD/testprefix"
  [ -f "$prefix/.trw-ready" ] && [ -f "$prefix/.trw-printer" ] && return 0
  # A prefix whose first boot was cut short stays broken ("could not load
  # kernel32.dll"): it is made anew once more before the run gives up.
  trw_make_test_prefix "$prefix" || trw_make_test_prefix "$prefix"
}

trw_make_test_prefix() {
  local prefix="$1"
  rm -rf "$prefix"
  (
    export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 WINEDEBUG=-all WINEPREFIX="$prefix"
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset DISPLAY
    wineboot -i </dev/null >/dev/null 2>&1
    trw_prefix_fonts "$prefix"
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1 &&
    trw_prefix_printer
    local rc=$?
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    exit $rc
  ) && touch "$prefix/.trw-ready" "$prefix/.trw-printer"
}

# Set-up, build, display and wineserver; exits the script when set-up or build fails.
trw_prepare() {
  trw_setup || exit 1
  trw_build || exit 1
  trap trw_stop EXIT
  trw_start_display
}
