// Globals of the start-up sequence that is not built yet; each moves to its
// module (defined there without the attribute) when that is built.

// Number of data files loaded before the first -file file (0 without -file).
[[gnu::weak]] int mainwadfile = 0;
