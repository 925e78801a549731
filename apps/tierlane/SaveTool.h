#pragma once
// `tierlane save`: reads and changes the save files of a data directory through the game's store.
//
//   tierlane save show  [--data-dir DIR] [FILE]   every entry, decoded; the grid as a picture
//   tierlane save get   [--data-dir DIR] TAG      one value, as the game reads it
//   tierlane save set   [--data-dir DIR] TAG VALUE
//   tierlane save check [--data-dir DIR]          which files read, which are damaged, copies
//
// Values are typed by their tag; a value that does not parse as the tag's type or lies outside
// what the game accepts is refused before anything is written. Reading never changes a file.
namespace tl {

class SaveTool {
 public:
  // argv[0] is "save". Returns the exit code: 0 done, 1 a damaged file or a missing entry,
  // 2 bad input.
  static int Main(int argc, char** argv);
};

}  // namespace tl
