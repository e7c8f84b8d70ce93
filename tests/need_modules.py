"""For the test scripts that import Python modules from Debian's packages, as need_tools.sh
is for the shell's: need_module ends the test as skipped (status 77, CTest's
SKIP_RETURN_CODE for these tests) with one line naming the package missing, so a plain
ctest says what it could not check instead of failing on an ImportError."""
import importlib
import sys


def need_module(module, package):
    """The module imported, or the test skipped naming `package`."""
    try:
        return importlib.import_module(module)
    except ModuleNotFoundError as missing:
        if missing.name != module:
            raise
        print(f"SKIP: needs {package} (the Python module {module}; ./scripts/test installs what the tests need)",
              flush=True)
        sys.exit(77)
