# Stream data, filters and key-path lookup: sources and tests.
target_sources(quirepdf PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/adler32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/ascii85_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/decode_parms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/filter_chain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/flate_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/hex_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/limited_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/lzw_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/lzw_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/path_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/png_predictor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/reference_chain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/run_length_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/stream_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/tiff_predictor.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(quirepdf_stream_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/filter_chain_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/filter_oracle_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/filters_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/path_lookup_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/stream_data_test.cpp
    LIBRARIES quirepdf)
endif()

if(NUMEREL_FUZZ)
  numerel_add_fuzzer(stream_decoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/stream_decoder_fuzzer.cpp LIBRARIES quirepdf)
endif()
