# The libFuzzer options each target runs with, for tools/fuzz.sh and
# tools/run-tests.sh (sourced; run from the repository's top folder).
#
# Sizes: documents and stubs up to half a megabyte, as real ones are (the
# shipped documents are 0.4 to 1.4 MB, mostly payloads). For MP3, 4 KB holds
# an ID3 tag, an Info frame and dozens of frames: longer inputs only decode
# more of the same, and the decoding is what costs. Its dictionary brings
# the headers and tags the library accepts. Stubs are small where they come
# from, so their length is let grow at once rather than by libFuzzer's
# gradual limit, which stays near the longest kept input.
fuzz_options() {
  case "$1" in
    mp3) echo -max_len=4096 -dict=tests/fuzz/mp3.dict ;;
    stub) echo -max_len=524288 -len_control=0 ;;
    *) echo -max_len=524288 ;;
  esac
}

# Copies a target's seeds into a folder: tests/fuzz/seeds/<target>/, and for
# documents also the smallest shipped one, whole.
fuzz_seeds() {
  cp tests/fuzz/seeds/"$1"/* "$2"/
  case "$1" in loader | document) cp data/megtolt.grf "$2"/ ;; esac
}
