# message_catalogue_embed(IN OUT SYMBOL): writes OUT, a C++ source that holds the bytes of
# IN as `extern const unsigned char SYMBOL[]` (zero-terminated) and `SYMBOL_size`. Rewritten only when
# the bytes change; the caller makes IN a configure dependency so an edit rebuilds it.
function(message_catalogue_embed in out symbol)
  file(READ "${in}" hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 16 bytes a line keeps the generated file readable.
  set(b16 "0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,")
  string(REGEX REPLACE "(${b16})" "\\1\n" bytes "${bytes}")
  file(CONFIGURE OUTPUT "${out}" CONTENT
"// Generated from ${in}; do not edit.
#include <cstddef>
extern const unsigned char ${symbol}[];
extern const std::size_t ${symbol}_size;
const unsigned char ${symbol}[] = {
${bytes}0x00};
const std::size_t ${symbol}_size = ${size};
" @ONLY)
endfunction()
