"""The Windows programs need no DLL beyond those that Windows itself ships (no MinGW runtime beside them)."""
import subprocess
import sys

SHIPPED = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "imm32.dll", "dwmapi.dll", "d3d11.dll",
           "d3dcompiler_47.dll", "winhttp.dll", "msvcrt.dll", "advapi32.dll", "crypt32.dll", "ws2_32.dll",
           "comdlg32.dll", "ole32.dll", "dwrite.dll"}

failed = False
for program in sys.argv[1:]:
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], capture_output=True, text=True, check=True)
    dlls = {line.split(":", 1)[1].strip().lower() for line in dump.stdout.splitlines() if "DLL Name:" in line}
    print(program, sorted(dlls))
    if not dlls or dlls - SHIPPED:
        print(f"  not shipped with Windows: {sorted(dlls - SHIPPED)}")
        failed = True
sys.exit(1 if failed else 0)
