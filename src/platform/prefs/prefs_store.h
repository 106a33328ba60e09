#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cb {

// The persistent key-value store of the game: integers, floats and strings. Each key has one
// slot per type ("Music" keeps an integer and a float side by side); a missing value reads as
// the default. Reads come from memory; writes are committed to SQLite (WAL) in one transaction
// by commit(), which the engine calls at the end of every frame and at quit.
class PrefsStore {
 public:
  enum class Type { Int, Float, String };
  // Hears every write, after it is applied in memory.
  using WriteObserver =
      std::function<void(std::string_view key, Type type, int i, float f, std::string_view s)>;
  using Warn = std::function<void(const std::string& message)>;

  // Opens or creates `dir`/prefs.db. A file that fails its integrity check (or is not a
  // database) is renamed aside to prefs.db.broken-<n>, with a warning naming both paths, and
  // a fresh store is used. When the folder or file cannot be opened at all, the store warns
  // and keeps its values in memory only, so the game still runs. Without `warn`, warnings go
  // to stderr.
  explicit PrefsStore(const std::filesystem::path& dir, Warn warn = {});
  // A store kept in memory only (tests).
  PrefsStore();
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  int getInt(std::string_view key, int def = 0) const;
  float getFloat(std::string_view key, float def = 0.f) const;
  std::string getString(std::string_view key, std::string_view def = "") const;
  bool has(std::string_view key, Type type) const;

  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  void remove(std::string_view key);  // all three slots

  // Writes since the last commit, in one transaction. A failed commit (disk full, another
  // process holding the lock) keeps them pending for the next call and warns once.
  // Every value held, in key order (recordings start from a copy of the save data).
  struct Entry {
    std::string key;
    Type type;
    int i = 0;
    float f = 0.f;
    std::string s;
  };
  std::vector<Entry> entries() const;

  void commit();
  // Slots changed since the last commit; several writes to one slot count once.
  size_t pendingWrites() const;
  // The database file; empty when the store lives in memory only.
  const std::filesystem::path& file() const;
  bool persistent() const { return !file().empty(); }

  // Who hears the writes: one list, heard in the order of the subscribers' ranks (equal ranks
  // in the order they subscribed), whatever order they were set up in. The game's ranks:
  enum class Rank {
    Trace = 0,   // the trace records each write first, as it was made
    Driver = 1,  // then the bot or the monkey, which react to it (and may write in turn)
  };
  using Subscription = int;
  Subscription subscribe(Rank rank, WriteObserver observer);
  void unsubscribe(Subscription id);
  // While muted no subscriber hears a write (a replay restoring its recorded save data).
  void setMuted(bool muted) { muted_ = muted; }

  // Default location: $XDG_DATA_HOME/citybus, or ~/.local/share/citybus.
  static std::filesystem::path defaultDir();

 private:
  void notify(std::string_view key, Type type, int i, float f, std::string_view s);
  struct Subscriber {
    Rank rank;
    Subscription id;
    WriteObserver observer;
  };
  std::vector<Subscriber> subscribers_;
  Subscription nextSubscription_ = 1;
  bool muted_ = false;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cb
