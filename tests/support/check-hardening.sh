#!/bin/sh
# Fails unless the executable is position-independent, has read-only relocations bound at start,
# stack canaries and checked libc calls.
set -eu
# readelf speaks the desktop's language; the patterns below are its English words.
export LC_ALL=C
binary="$1"
fail() { echo "not hardened: $1" >&2; exit 1; }
readelf -h "$binary" | grep -q 'Type:.*DYN' || fail "not a position-independent executable"
readelf -lW "$binary" | grep -q 'GNU_RELRO' || fail "no read-only relocations"
readelf -dW "$binary" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "relocations not bound at start (partial RELRO)"
symbols=$(readelf --dyn-syms -W "$binary")
echo "$symbols" | grep -q '__stack_chk_fail' || fail "no stack protector"
echo "$symbols" | grep -Eq '__[a-z_]+_chk(@|$| )' || fail "no fortified libc calls"
echo "hardened: $binary"
