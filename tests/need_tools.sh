# For the test scripts that drive tools of the system, sourced: need_tools TOOL... ends the
# test as skipped (status 77, CTest's SKIP_RETURN_CODE for these tests) with one line naming
# the tools missing, so a plain ctest says what it could not check instead of failing or
# passing unawares. ./scripts/test installs them all.
need_tools() {
    local missing=()
    for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "SKIP: needs ${missing[*]} (./scripts/test installs what the tests need)"
    exit 77
}
