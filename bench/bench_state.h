// Shared state of the benchmark programs.  The engine works on process-wide
// state (the lump directory, the level, the renderer's and the screen's
// tables); the benchmarks of one program run one after the other in the same
// process, in the order and the subset asked for.  So every benchmark loads
// what it needs itself, and leaves none of its own storage behind in that
// state: what it points at its storage is put back when it ends.
#pragma once

#include <cstdlib>
#include <tuple>

namespace kvbench
{

// Whose lump directory and level are loaded now: the address of the
// benchmark data that loaded them, or nullptr once a benchmark changed them
// without keeping them.  A benchmark that keeps a loaded directory or level
// between its runs loads it again when this names someone else; one that
// loads either for its own run alone sets it to nullptr.
inline const void *loaded_by = nullptr;

// Whether the program runs as ctest's smoke run (KV_BENCH_SMOKE set and not
// 0), which only shows that every benchmark still works: a benchmark whose
// one run is costly (a whole tic budget, minutes of play) does a small,
// fixed amount of work then, and measures the real thing otherwise.
inline bool Smoke()
{
    const char *value = std::getenv("KV_BENCH_SMOKE");
    return value && *value && !(value[0] == '0' && value[1] == '\0');
}

// Puts the values the given globals hold now back when it goes out of
// scope.  Only for globals whose old values stay valid meanwhile, that is
// those the benchmark points at storage of its own (no engine call of the
// benchmark frees what they pointed at before).
template <typename... T>
class KeepGlobals
{
  public:
    explicit KeepGlobals(T &...globals) : refs_(globals...), saved_(globals...) {}
    ~KeepGlobals() { refs_ = saved_; }
    KeepGlobals(const KeepGlobals &) = delete;
    KeepGlobals &operator=(const KeepGlobals &) = delete;

  private:
    std::tuple<T &...> refs_;
    std::tuple<T...> saved_;
};

} // namespace kvbench
