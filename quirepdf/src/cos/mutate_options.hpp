#pragma once

namespace quirepdf::cos {

// How a key-path mutation treats missing keys and objects changed before.
struct MutateOptions {
  bool create = false;         // create missing dictionaries along the path
  bool keep_first = false;     // an object changed before keeps its first change
  bool make_indirect = false;  // new dictionaries become indirect objects
};

}  // namespace quirepdf::cos
