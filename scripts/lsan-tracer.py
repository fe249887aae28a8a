#!/usr/bin/env python3
"""Exit 0 when every failed test of a ctest log (Testing/Temporary/LastTest.log)
failed only because the leak checker's own tracer crashed at the program's exit,
after all its tests passed and before any report: such a run found nothing and
checked nothing, so it is worth running again. Exit 1 otherwise (a real
finding, a failed test, or nothing to tell)."""
import re
import sys

texto = open(sys.argv[1], encoding="utf-8", errors="replace").read()
blocos = re.split(r"^\d+/\d+ Testing: ", texto, flags=re.M)[1:]
falhas = [b for b in blocos if "\nTest Failed." in b or "\nTest Failed\n" in b]
if not falhas:
    sys.exit(1)
for b in falhas:
    nome = b.split("\n", 1)[0]
    so_o_rastreador = (
        "LeakSanitizer has encountered a fatal error" in b
        and "Tracer caught signal" in b
        and "[  PASSED  ]" in b
        and "[  FAILED  ]" not in b
        and "ERROR: AddressSanitizer" not in b
        and "ERROR: LeakSanitizer: detected memory leaks" not in b
        and "runtime error:" not in b
    )
    if not so_o_rastreador:
        sys.exit(1)
    print(f"{nome}: every test passed; the leak checker's tracer crashed at exit; run again")
sys.exit(0)
