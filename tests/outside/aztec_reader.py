#!/usr/bin/env python3
# The pictures VAztecBarCode.dll writes are read back by an outside Aztec
# reader (zxing-cpp) and give the texts they were made of: short and long,
# digits, punctuation and control characters, Cyrillic in code page 1251,
# texts that need full-range symbols with the reference grid and the larger
# word sizes; the pictures a program makes with СОЗДАТЬ_ДШК in both engines.
# Also the entry's refusals.
#   aztec_reader.py <folder of aztec_sample.exe, trwlang.exe and VAztecBarCode.dll>
import os, subprocess, sys, tempfile, time

try:
    import zxingcpp
    from PIL import Image
except ImportError as e:
    sys.exit(f"aztec_reader.py: {e} (tools/env.sh installs python3-zxing-cpp)")

bin_dir = sys.argv[1]
sentence = "The quick brown fox jumps over the lazy dog 1234567890. "
texts = [
    "A",
    "Hello, World!",
    "0123456789012345678901234567890123456789",
    "Счёт-фактура № 15 от 01.02.2026, ИНН 7701234567",
    "tab\there\r\nnext line: @\\^_`|~ {braces} [x] <y> \x1b end",
    "Price list: 12 items, 3.5% off; see http://example.org/list?id=42 (valid to 31.12.2026)",  # full range, 8-bit words
    "Накладная на отпуск материалов на сторону, форма М-15. " * 4,   # long binary runs
    (sentence * 12)[:600],   # 10-bit words, reference grid
    (sentence * 40)[:2200],  # 12-bit words
]
if any(len(t.encode("cp1251")) > 2300 for t in texts):
    sys.exit("aztec_reader.py: a text of the table is too long")

with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "texts.bin"), "wb") as f:
        f.write(b"\0".join(t.encode("cp1251") for t in texts))
    def winpath(p):
        # winepath fails now and then while the prefix's wine server starts: asked again.
        for _ in range(5):
            r = subprocess.run(["winepath", "-w", p], capture_output=True, text=True)
            if r.returncode == 0 and r.stdout.strip():
                return r.stdout.strip()
            time.sleep(1)
        sys.exit("aztec_reader.py: winepath -w %s failed: %s" % (p, r.stderr.strip()))
    run = subprocess.run(["wine", os.path.join(bin_dir, "aztec_sample.exe"), winpath(os.path.join(work, "texts.bin")),
                          winpath(work), "3"], capture_output=True, text=True)
    answers = run.stdout.split()
    if run.returncode != 0 or answers != ["0"] * len(texts):
        sys.exit(f"aztec_reader.py: the library answered {answers} (exit {run.returncode}) {run.stderr[-500:]}")
    failed = 0
    for i, text in enumerate(texts):
        image = Image.open(os.path.join(work, f"{i}.bmp")).convert("L")
        found = zxingcpp.read_barcode(image, formats=zxingcpp.BarcodeFormat.Aztec)
        got = found.text if found else None
        if got != text:
            failed += 1
            print(f"text {i} ({len(text)} characters, picture {image.size[0]} pixels): read {got!r}", file=sys.stderr)
        else:
            print(f"text {i}: {len(text)} characters, picture {image.size[0]} pixels: read back")

    # Refusals: an empty text, a module size out of range, a text beyond the
    # largest symbol, a file that cannot be made. None leaves a picture.
    refusals = [("", "3", "1"), ("x", "0", "2"), ("x", "51", "2"), ("9" * 5000, "3", "3")]
    for n, (text, module, expected) in enumerate(refusals):
        with open(os.path.join(work, "texts.bin"), "wb") as f:
            f.write(text.encode("cp1251"))
        folder = os.path.join(work, f"r{n}")
        os.mkdir(folder)
        run = subprocess.run(["wine", os.path.join(bin_dir, "aztec_sample.exe"),
                              winpath(os.path.join(work, "texts.bin")), winpath(folder), module],
                             capture_output=True, text=True)
        got = run.stdout.split()
        if got != [expected] or os.listdir(folder):
            failed += 1
            print(f"refusal {n}: answered {got}, expected {expected}, left {os.listdir(folder)}", file=sys.stderr)
    with open(os.path.join(work, "texts.bin"), "wb") as f:
        f.write(b"x")

    # Through the built-in СОЗДАТЬ_ДШК of a program, compiled and interpreted:
    # the picture holds the program's text, up to the 255 characters a text can have.
    line = "Счёт № 15 от 01.02.2026; получатель: ООО «Ромашка», ИНН 7701234567. "
    long_text = (line * 4)[:255]
    for mode in ([], ["--interpret"]):
        prog = os.path.join(work, "prog.txt")
        with open(prog, "wb") as f:
            f.write(("А = \"" + long_text[:128] + "\"\n"
                     "Б = А + \"" + long_text[128:] + "\"\n"
                     "Р1 = СОЗДАТЬ_ДШК(\"" + line + "\", \"lang1.bmp\", 4)\n"
                     "Р2 = СОЗДАТЬ_ДШК(Б, \"lang2.bmp\", 3)\n").encode("cp1251"))
        run = subprocess.run(["wine", os.path.join(bin_dir, "trwlang.exe")] + mode + [winpath(prog)],
                             capture_output=True, cwd=work)
        out = run.stdout.decode("utf-8", "replace")
        failed_before = failed
        for name, text in (("lang1.bmp", line), ("lang2.bmp", long_text)):
            path = os.path.join(work, name)
            found = zxingcpp.read_barcode(Image.open(path).convert("L"), formats=zxingcpp.BarcodeFormat.Aztec) \
                if os.path.exists(path) else None
            if run.returncode != 0 or "Р1 = 0" not in out or "Р2 = 0" not in out or not found or found.text != text:
                failed += 1
                print(f"program {mode}: {name} read {found.text if found else None!r}\n{out}", file=sys.stderr)
            elif os.path.exists(path):
                os.remove(path)
        if failed == failed_before:
            print(f"program {mode or ['compiled']}: both pictures read back")
    missing = subprocess.run(["wine", os.path.join(bin_dir, "aztec_sample.exe"), winpath(os.path.join(work, "texts.bin")),
                              winpath(os.path.join(work, "no-such-folder")), "3"], capture_output=True, text=True)
    if missing.stdout.split() != ["4"]:
        failed += 1
        print(f"unwritable file: answered {missing.stdout.split()}", file=sys.stderr)
    sys.exit(1 if failed else 0)
