#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere, and runs the
# installed binary from there: it must find its resources and its SSH module relative to itself.
# Usage: install_test.sh BUILD_DIR VERSION
source "$(dirname "$0")/check.sh"
build=$1 version=$2

cmake --install "$build" --prefix "$scratch/first" >/dev/null
mv "$scratch/first" "$scratch/moved"
prefix=$scratch/moved
for file in bin/velmora lib/velmora/modules/velmora-ssh.so lib/velmora/modules/velmora-usb.so \
  share/velmora/Info.json \
  share/velmora/MainWindow.json share/velmora/navbg.png share/velmora/en.lproj/Localizable.strings \
  share/man/man1/velmora.1.gz share/doc/velmora/copyright share/bash-completion/completions/velmora \
  share/zsh/site-functions/_velmora; do
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done
expect_has "the manual page" "$(gzip -dc "$prefix/share/man/man1/velmora.1.gz" | head -1)" "velmora $version"

expect_eq "--version" "$(cd / && "$prefix/bin/velmora" --version)" "velmora $version"
make_device "$scratch/device"
run_installed "$prefix/bin/velmora" "$scratch/device"
reaches_ssh_module "$prefix/bin/velmora"
reaches_usb_module "$prefix/bin/velmora"
echo "installed, moved and run from $prefix"
