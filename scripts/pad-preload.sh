# shellcheck shell=sh
# Sourced. pad_preload <vpad_preload.so> prints the LD_PRELOAD list of a run with virtual pads:
# umockdev's preload first (its C library wrappers must see every call the kit's makes too), then
# the kit's. umockdev's is found where pkg-config says its library is, else in the multiarch
# library folder.
pad_preload() {
    pad_preload_dir=$(pkg-config --variable=libdir umockdev-1.0 2>/dev/null) || pad_preload_dir=
    if [ -z "$pad_preload_dir" ]; then
        pad_preload_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
    fi
    if [ ! -e "$pad_preload_dir/libumockdev-preload.so.0" ]; then
        echo "pad_preload: no libumockdev-preload.so.0 in $pad_preload_dir (package umockdev)" >&2
        return 1
    fi
    printf '%s:%s\n' "$pad_preload_dir/libumockdev-preload.so.0" "$1"
}
