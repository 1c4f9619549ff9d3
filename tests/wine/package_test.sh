#!/usr/bin/env bash
# The package as a user and a maintainer receive it, read without running it: what Windows shows of
# Brenvik.exe (pe_check.py), no path of the build machine inside it, the licence files and the notices
# of the libraries actually linked in, the symbols that belong to it and the program's source.
source "$(dirname "$0")/common.sh"

host=x86_64-w64-mingw32
mkdir -p "$work"
windows=$(dirname "$dist")
version=$(sed -n 's/^project(Brenvik VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
exe=$dist/Brenvik.exe
symbols=$windows/symbols/Brenvik.exe

python3 "$here/pe_check.py" "$exe" "$root/assets/brenvik.ico" "$version" || fail "the executable's resources"

# No path of the machine that built it: the source tree, the build folder, the library cache.
for path in "$root" "$root/build-windows" "${BRENVIK_WIN_CACHE:-/var/cache/brenvik-win}"; do
  python3 - "$exe" "$path" <<'PY' || fail "$exe holds the build path $path"
import sys
data = open(sys.argv[1], "rb").read()
path = sys.argv[2]
found = [enc for enc in ("utf-8", "utf-16-le") if path.encode(enc) in data]
sys.exit(1 if found else 0)
PY
done
if strings -a "$exe" | grep -E '^/(work|home|root|tmp|var|build)/' >"$work/paths"; then
  fail "$exe holds Unix paths: $(head -n 5 "$work/paths")"
fi

# The shipped program is the unstripped one of symbols/ less its symbols.
[[ -f $symbols && -x $windows/symbols/windows-trace ]] || fail "no symbols/Brenvik.exe and windows-trace beside the package"
stamp=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(); print(struct.unpack_from("<I", d, struct.unpack_from("<I", d, 0x3C)[0] + 8)[0])' "$exe")
SOURCE_DATE_EPOCH=$stamp $host-strip -o "$work/restripped.exe" "$symbols"
cmp -s "$work/restripped.exe" "$exe" || fail "symbols/Brenvik.exe is not the build of the shipped Brenvik.exe"

# The zip holds the program folder with the licence and the notices.
zip=$windows/Brenvik-$version-win64.zip
listing=$(unzip -Z1 "$zip")
for file in Brenvik.exe LICENSE.txt THIRD-PARTY-NOTICES.txt assets/brenvik.ico help/Instruction.html \
  help/Instruction-kk.html; do
  grep -qx "Brenvik/$file" <<<"$listing" || fail "$zip lacks Brenvik/$file"
done
unzip -p "$zip" Brenvik/LICENSE.txt | tr -d '\r' | cmp -s - "$root/LICENSE" || fail "LICENSE.txt differs from LICENSE"
grep -q 'GNU AFFERO GENERAL PUBLIC LICENSE' "$root/LICENSE" || fail "LICENSE is not the AGPL"
grep -q 'AGPL' <(unzip -p "$zip" Brenvik/help/Instruction.html) || fail "the instruction does not name the licence"

# Each library is listed in the notices exactly when code of it is in the program: a function that
# only it defines, looked up in the program's symbol table. (HarfBuzz is built for MuPDF, but none of its
# code ends up in the program.)
notices=$dist/THIRD-PARTY-NOTICES.txt
$host-nm "$symbols" | awk '{print $NF}' >"$work/symbols.txt"
declare -A signature=(
  [MuPDF]=fz_new_context_imp [jbig2dec]=jbig2_ctx_new [FreeType]=FT_Init_FreeType
  [HarfBuzz]=hb_font_create [libjpeg-turbo]=jpeg_CreateDecompress [OpenJPEG]=opj_create_decompress
  [libpng]=png_create_read_struct [zlib]=inflateInit_ [libzip]=zip_open [utf8proc]=utf8proc_map
  [wxWidgets]=_ZN5wxApp10InitializeERiPPw
)
for library in "${!signature[@]}"; do
  linked=no listed=no
  grep -qx "${signature[$library]}" "$work/symbols.txt" && linked=yes
  grep -q "^  $library [0-9]" "$notices" && listed=yes
  [[ $linked == "$listed" ]] || fail "$library: linked $linked, listed in the notices $listed"
done
# The lookup itself works: the libraries the program cannot do without are found in it.
for library in MuPDF wxWidgets libzip; do
  grep -qx "${signature[$library]}" "$work/symbols.txt" || fail "$library is not in the program at all"
done
# The version given for a library is the one built: these libraries keep their version text in the
# program (MuPDF checks it when it starts, libpng and zlib name themselves).
strings -a "$exe" >"$work/strings.txt"
for library in MuPDF libpng zlib; do
  listed=$(sed -n "s/^  $library \([0-9][0-9.]*\) .*/\1/p" "$notices")
  [[ -n $listed ]] && grep -qF "$listed" "$work/strings.txt" ||
    fail "the notices give $library version '$listed', which the program does not carry"
done
# nlohmann/json, headers only, is listed too.
grep -q '^  nlohmann/json [0-9]' "$notices" || fail "the notices lack nlohmann/json"
grep -q 'GNU AFFERO GENERAL PUBLIC LICENSE' "$notices" || fail "the notices lack the AGPL text of MuPDF"
grep -q "Brenvik-$version-source.zip" "$notices" || fail "the notices do not say where the source is"

# The source offered is there and builds with the same script.
src_zip=$windows/Brenvik-$version-source.zip
source_listing=$(unzip -Z1 "$src_zip")
for file in CMakeLists.txt LICENSE scripts/build-windows scripts/third-party-notices src/program/main.cpp; do
  grep -qx "Brenvik-$version-source/$file" <<<"$source_listing" || fail "$src_zip lacks $file"
done
echo "PASS: the package carries its resources, licence, notices, symbols and source, and no build path"
