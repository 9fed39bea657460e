#!/usr/bin/env bash
# Builds the Debian package from the build and looks inside: the binary, its two modules, its
# resources, the manual page, the copyright and the completions under /usr, and dependencies
# that are all Debian packages; lintian finds nothing to say. Then runs the binary unpacked
# from it.
# Usage: package_test.sh BUILD_DIR VERSION
source "$(dirname "$0")/check.sh"
build=$1 version=$2

cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(echo "$scratch"/velmora_"$version"_*.deb)
[[ -f $deb ]] || fail "no velmora_${version}_*.deb in $(ls "$scratch")"

contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/velmora ./usr/lib/velmora/modules/velmora-ssh.so \
  ./usr/lib/velmora/modules/velmora-usb.so ./usr/share/velmora/Info.json \
  ./usr/share/velmora/MainWindow.json ./usr/share/velmora/navbg.png \
  ./usr/share/velmora/backupicon.png ./usr/share/velmora/rowbg.jpg \
  ./usr/share/velmora/rowselectionbg.jpg ./usr/share/velmora/en.lproj/Localizable.strings \
  ./usr/share/man/man1/velmora.1.gz ./usr/share/doc/velmora/copyright \
  ./usr/share/doc/velmora/changelog.gz \
  ./usr/share/bash-completion/completions/velmora ./usr/share/zsh/vendor-completions/_velmora; do
  grep -q " $file\$" <<<"$contents" || fail "$file is not in the package:"$'\n'"$contents"
done

info=$(dpkg-deb -I "$deb")
expect_has "the package's control" "$info" " Package: velmora"
expect_has "the package's control" "$info" " Version: $version"
depends=$(dpkg-deb -f "$deb" Depends)
expect_has "Depends" "$depends" "libc6"
expect_has "Depends" "$depends" "libssh-4"
expect_has "Depends" "$depends" "libusbmuxd6"
# Every dependency a package that Debian knows: "name (>= version)" items, alternatives by "|".
for item in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g'); do
  dpkg-query -W -f='${Status}' "$item" 2>/dev/null | grep -q 'install ok installed' ||
    fail "Depends names $item, which is not an installed Debian package"
done

# Debian's own checks of a package: no error and no warning. The test may run as root, which
# lintian otherwise warns about on its own account.
lintian_report=$(lintian --allow-root --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian: $lintian_report"

dpkg-deb -x "$deb" "$scratch/unpacked"
expect_eq "--version" "$(cd / && "$scratch/unpacked/usr/bin/velmora" --version)" \
  "velmora $version"
make_device "$scratch/device"
run_installed "$scratch/unpacked/usr/bin/velmora" "$scratch/device"
reaches_ssh_module "$scratch/unpacked/usr/bin/velmora"
reaches_usb_module "$scratch/unpacked/usr/bin/velmora"
echo "packaged $deb: Depends: $depends"
