#!/bin/sh
# scripts/check-format.sh: fails, naming the files, when a tracked C or C++ source is not laid out
# as clang-format lays it out with the repository's .clang-format.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
if ! command -v clang-format >/dev/null; then
    echo "clang-format is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi
bad=$(git ls-files '*.c' '*.cpp' '*.h' | while read -r f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "  $f"
done)
if [ -n "$bad" ]; then
    echo "not laid out by clang-format (clang-format -i FILE lays it out):" >&2
    echo "$bad" >&2
    exit 1
fi
