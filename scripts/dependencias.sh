# Sourced by run.sh and test.sh: installs the Debian packages that are missing (as root).
# Usage: instala_pacotes pkg...
instala_pacotes() {
  local faltam=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltam+=("$p")
  done
  [ ${#faltam[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${faltam[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${faltam[@]}"
}

# What building and running the program needs (ccache makes rebuilds and fresh clones cheap); scdoc turns the manual pages into roff and
# rsvg-convert (librsvg2-bin) renders the icon's sizes.
# CLI11 (the command line's options) and nlohmann JSON (--json and the load log) are header-only;
# libsystemd-dev writes and reads the system journal, the machine's trail of loads.
PACOTES_BUILD=(cmake ninja-build ccache g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev scdoc
  librsvg2-bin libcli11-dev nlohmann-json3-dev libsystemd-dev)
# Building the Debian package (cpack) and checking it: dpkg-shlibdeps computes its dependencies,
# CPack finds the binaries to strip with file, lintian is Debian's package checker.
PACOTES_PACOTE=(dpkg-dev file lintian)
# What the tests need on top: the real-window test also runs under the desktop's GTK theme, and
# pings the window as a desktop does (its helper speaks X through libxcb);
# the package test validates the desktop entry
# (desktop-file-utils) and the AppStream metadata (appstream), and renders the manual pages
# (man-db, groff-base), the Portuguese ones under a pt_BR locale that it builds for itself;
# ansible-core runs the roll-out playbook (deploy/) in its tests, openssh-client gives one of
# them a shop it cannot reach; tmux gives the command line's
# progress line a real terminal of a chosen width; locales (localedef) and libc-l10n build a
# pt_BR locale and give the system's error texts in it.
PACOTES_TESTE=(libgtest-dev libgmock-dev googletest xvfb xauth xdotool x11-utils libxcb1-dev imagemagick tmux
  locales libc-l10n
  qt6-gtk-platformtheme desktop-file-utils appstream man-db groff-base ansible-core openssh-client)
# The fuzzing build: clang with libFuzzer.
PACOTES_FUZZ=(clang libclang-rt-14-dev)
# Static analysis.
PACOTES_ANALISE=(clang-format clang-tidy cppcheck python3)
# The Windows cross builds (mingw-w64, posix thread model), their installers (nsis) and icon
# (ImageMagick's convert), and running their tests under Wine (64-bit) with the fonts that Wine's
# window needs (fonts-wine); GoogleTest's sources (googletest, in PACOTES_TESTE) are built for
# the target. The MSI is made with wixl and read back with msiinfo (msitools); osslsigncode signs
# the programs, DLLs, installers and MSIs when given a certificate (openssl makes the tests' own).
PACOTES_WINDOWS=(mingw-w64 g++-mingw-w64-x86-64 g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix
  g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine64 wine fonts-wine nsis
  imagemagick wixl msitools osslsigncode openssl)
