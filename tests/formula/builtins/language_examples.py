#!/usr/bin/env python3
"""The examples of docs/language.md run through trwlang in both engines.

A ```trw block is a program (```trw compiled: for compiled code only); the
```out block after it lists lines its run must print ("exit N" names the
exit code instead of 0, and a line may be a part of a printed line after
"~"); a ```trl NAME block is a library file (code page 866, as library
sources are kept) written beside the next program.
  language_examples.py <folder of trwlang.exe> <docs/language.md>
"""
import os
import re
import subprocess
import sys
import tempfile

ENGINES = [("compiled", []), ("interpreted", ["--interpret"])]


def blocks(text):
    for m in re.finditer(r"^```(\w+)([^\n]*)\n(.*?)^```$", text, re.S | re.M):
        yield m.group(1), m.group(2).strip(), m.group(3)


def examples(text):
    libs, program = {}, None
    for kind, arg, body in blocks(text):
        if kind == "trl":
            libs[arg] = body
        elif kind == "trw":
            program = (body, arg == "compiled")
        elif kind == "out" and program is not None:
            yield program, libs, body
            libs, program = {}, None


def encoded(text, code_page):
    return text.replace("\n", "\r\n").encode(code_page)


def main():
    bin_dir, doc = sys.argv[1], sys.argv[2]
    with open(doc, encoding="utf-8") as f:
        cases = list(examples(f.read()))
    if not cases:
        print("no examples found in", doc)
        return 1
    failed = 0
    for number, ((program, compiled_only), libs, expected) in enumerate(cases, 1):
        want = [l.strip() for l in expected.splitlines() if l.strip()]
        code = 0
        if want and want[0].startswith("exit "):
            code = int(want.pop(0).split()[1])
        first = program.strip().splitlines()[0]
        for engine, flags in ENGINES[:1] if compiled_only else ENGINES:
            with tempfile.TemporaryDirectory() as work:
                for name, body in libs.items():
                    with open(os.path.join(work, name), "wb") as f:
                        f.write(encoded(body, "cp866"))
                with open(os.path.join(work, "prog.txt"), "wb") as f:
                    f.write(encoded(program, "cp1251"))
                run = subprocess.run(["wine", os.path.join(bin_dir, "trwlang.exe"), *flags, "prog.txt"],
                                     cwd=work, capture_output=True, timeout=120)
                out = run.stdout.decode("utf-8", "replace").replace("\r", "")
                lines = [l.strip() for l in out.splitlines()]
                missing = [w for w in want if not (w[1:] in out if w.startswith("~") else w in lines)]
                if run.returncode != code or missing:
                    failed += 1
                    print(f"example {number} ({first}), {engine}: exit {run.returncode} (wanted {code}); "
                          f"missing {missing}\n{out}")
    print(f"{len(cases)} examples, {failed} failures")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
