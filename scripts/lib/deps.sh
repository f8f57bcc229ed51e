# What the build, the tests and the run need from Debian, installed when missing.
TESSARON_PACKAGES="cmake g++ googletest g++-mingw-w64-x86-64-posix wine64 xvfb imagemagick x11-utils python3 xauth"

tessaron_install_deps() {
  local missing=() p
  for p in $TESSARON_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
