#include "platform/prefs/prefs_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace cb {

namespace {

constexpr int kTypes = 3;
constexpr const char* kTypeNames[kTypes] = {"int", "float", "string"};

int bit(PrefsStore::Type t) { return 1 << static_cast<int>(t); }

// Transparent hashing so that lookups by string_view allocate nothing.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// One key's three slots. Entries are never erased (remove() only clears the slots), so pointers
// into the map stay valid for the pending list.
struct Slots {
  int i = 0;
  float f = 0.f;
  std::string s;
  uint8_t present = 0;  // bit per Type
  uint8_t dirty = 0;    // bit per Type: changed since the last commit
};

using Map = std::unordered_map<std::string, Slots, KeyHash, std::equal_to<>>;

struct Stmt {
  sqlite3_stmt* p = nullptr;
  ~Stmt() { sqlite3_finalize(p); }
};

std::string sqliteMessage(sqlite3* db, int rc) {
  std::string msg = sqlite3_errstr(rc);
  if (db) {
    const char* detail = sqlite3_errmsg(db);
    if (detail && msg != detail) msg += std::string(": ") + detail;
  }
  return msg;
}

// Errors that mean the file itself is damaged (as opposed to missing rights, a locked file or a
// full disk, where moving the file aside would not help and might hide a good store).
bool isDamage(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT || rc == SQLITE_SCHEMA ||
         rc == SQLITE_ERROR;
}

}  // namespace

struct PrefsStore::Impl {
  Map map;
  std::vector<std::pair<const std::string*, Slots*>> pending;
  size_t pendingSlots = 0;

  std::filesystem::path file;  // empty: memory only
  Warn warn;
  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* end = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  bool failing = false;  // the last commit failed; warn again only after one succeeds

  ~Impl() { close(); }

  void say(const std::string& msg) const {
    if (warn)
      warn(msg);
    else
      std::cerr << msg << '\n';
  }

  void close() {
    for (sqlite3_stmt** s : {&begin, &end, &upsert, &erase}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  // Result of trying to open the file at `path`.
  enum class Open { Ok, Damaged, Unusable };

  Open tryOpen(const std::filesystem::path& path, std::string& why) {
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      why = sqliteMessage(db, rc);
      close();
      return Open::Unusable;
    }
    sqlite3_extended_result_codes(db, 1);
    // Until the file has passed its checks, closing must not fold the log into it: a damaged
    // store goes aside exactly as it was found, its log beside it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A second copy of the game may hold the lock for a moment while we open.
    sqlite3_busy_timeout(db, 100);
    if (sqlite3_db_readonly(db, "main") == 1) {
      why = "the file is read-only";
      close();
      return Open::Unusable;
    }

    // Anything but a single "ok" row means damage; a file that is not a database fails here too.
    {
      Stmt check;
      rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check.p, nullptr);
      std::string result;
      while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(check.p);
        if (rc == SQLITE_ROW) {
          const char* line = reinterpret_cast<const char*>(sqlite3_column_text(check.p, 0));
          if (!result.empty()) result += "; ";
          result += line ? line : "";
        }
      }
      if (rc != SQLITE_DONE) {
        why = sqliteMessage(db, rc);
        Open kind = isDamage(rc) ? Open::Damaged : Open::Unusable;
        close();
        return kind;
      }
      if (result != "ok") {
        why = "integrity check failed: " + result.substr(0, 200);
        close();
        return Open::Damaged;
      }
    }

    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS prefs ("
        "  key TEXT NOT NULL,"
        "  type TEXT NOT NULL,"
        "  value,"
        "  PRIMARY KEY (key, type)"
        ") WITHOUT ROWID;";
    char* err = nullptr;
    rc = sqlite3_exec(db, setup, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      why = err ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      Open kind = isDamage(rc) ? Open::Damaged : Open::Unusable;
      close();
      return kind;
    }

    // A table of another shape (not our file) fails here and counts as damage.
    rc = sqlite3_prepare_v3(db, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &end, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v3(db,
                              "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT (key, type) DO UPDATE SET value = excluded.value",
                              -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v3(db, "DELETE FROM prefs WHERE key = ?1 AND type = ?2", -1,
                              SQLITE_PREPARE_PERSISTENT, &erase, nullptr);
    if (rc == SQLITE_OK) rc = load();
    if (rc != SQLITE_OK) {
      why = sqliteMessage(db, rc);
      Open kind = isDamage(rc) ? Open::Damaged : Open::Unusable;
      map.clear();
      close();
      return kind;
    }
    // From here on a locked file must not stall a frame: the commit fails and the next retries.
    sqlite3_busy_timeout(db, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Open::Ok;
  }

  int load() {
    Stmt all;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &all.p, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(all.p)) == SQLITE_ROW) {
      const char* k = reinterpret_cast<const char*>(sqlite3_column_blob(all.p, 0));
      std::string key(k ? k : "", sqlite3_column_bytes(all.p, 0));
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(all.p, 1));
      std::string_view type = t ? t : "";
      if (type == "int") {
        sqlite3_int64 v = sqlite3_column_int64(all.p, 2);
        Slots& e = map[key];
        e.i = static_cast<int>(std::clamp<sqlite3_int64>(v, INT32_MIN, INT32_MAX));
        e.present |= bit(Type::Int);
      } else if (type == "float") {
        Slots& e = map[key];
        e.f = static_cast<float>(sqlite3_column_double(all.p, 2));
        e.present |= bit(Type::Float);
      } else if (type == "string") {
        const char* v = reinterpret_cast<const char*>(sqlite3_column_blob(all.p, 2));
        Slots& e = map[key];
        e.s.assign(v ? v : "", sqlite3_column_bytes(all.p, 2));
        e.present |= bit(Type::String);
      }
      // Rows of an unknown type are left alone: a newer build may have written them.
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Renames the damaged file (and its write-ahead log, which must not be replayed into the
  // fresh store) to the first free prefs.db.broken-<n>. Returns the new path, or empty.
  std::filesystem::path moveAside(const std::filesystem::path& path, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
      fs::path to = path;
      to += ".broken-" + std::to_string(n);
      if (fs::exists(to, ec) || fs::exists(fs::path(to) += "-wal", ec)) continue;
      fs::rename(path, to, ec);
      if (ec) {
        why = ec.message();
        return {};
      }
      fs::path wal = fs::path(path) += "-wal";
      if (fs::exists(wal, ec)) {
        fs::rename(wal, fs::path(to) += "-wal", ec);
        if (ec) {  // the log belongs to the old store: never leave it for the fresh one
          why = "its log " + wal.string() + ": " + ec.message();
          fs::rename(to, path, ec);
          return {};
        }
      }
      fs::remove(fs::path(path) += "-shm", ec);
      return to;
    }
    why = "no free name";
    return {};
  }

  void open(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const std::string memoryOnly = "; settings are kept in memory only and will not be saved this run";
    std::error_code ec;
    // A plain file where the folder belongs is kept aside like a damaged store, so that the
    // game can still save.
    if (fs::is_regular_file(dir, ec)) {
      std::string moveWhy;
      fs::path aside = moveAside(dir, moveWhy);
      if (aside.empty()) {
        say("prefs: " + dir.string() + " is a file, not a folder, and could not be moved aside (" + moveWhy +
            ")" + memoryOnly);
        return;
      }
      say("prefs: " + dir.string() + " is a file, not a folder; moved it aside to " + aside.string() +
          " and started a fresh store");
    }
    fs::create_directories(dir, ec);
    if (ec) {
      say("prefs: cannot create " + dir.string() + " (" + ec.message() + ")" + memoryOnly);
      return;
    }
    fs::path path = dir / "prefs.db";
    std::string why;
    Open r = tryOpen(path, why);
    if (r == Open::Damaged) {
      std::string moveWhy;
      fs::path aside = moveAside(path, moveWhy);
      if (aside.empty()) {
        say("prefs: " + path.string() + " is damaged (" + why + ") and could not be moved aside (" + moveWhy +
            ")" + memoryOnly);
        return;
      }
      say("prefs: " + path.string() + " is damaged (" + why + "); moved it aside to " + aside.string() +
          " and started a fresh store");
      r = tryOpen(path, why);
    }
    if (r != Open::Ok) {
      // A store that cannot be written (read-only folder, full disk) still holds the player's
      // progress: play on with it this run rather than from nothing.
      size_t kept = fs::exists(path, ec) ? readOnly(path) : 0;
      if (kept)
        say("prefs: cannot write to " + path.string() + " (" + why + "); playing on with its " +
            std::to_string(kept) + " saved values" + memoryOnly);
      else
        say("prefs: cannot open " + path.string() + " (" + why + ")" + memoryOnly);
      return;
    }
    file = path;
  }

  // Loads the values of a store that cannot be opened for writing; returns how many.
  size_t readOnly(const std::filesystem::path& path) {
    for (const char* uri : {"file:%s?mode=ro", "file:%s?immutable=1"}) {
      std::string name;
      for (char c : path.string()) {  // a URI: escape what would end or change the path
        if (c == '%' || c == '?' || c == '#') {
          char hex[4];
          std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
          name += hex;
        } else {
          name += c;
        }
      }
      std::string full(uri);
      full.replace(full.find("%s"), 2, name);
      int rc = sqlite3_open_v2(full.c_str(), &db,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
      if (rc == SQLITE_OK) rc = load();
      close();
      if (rc == SQLITE_OK) {
        size_t n = 0;
        for (auto& [key, e] : map) n += std::popcount(e.present);
        return n;
      }
      map.clear();
    }
    return 0;
  }

  void markDirty(Map::iterator it, Type t) {
    Slots& e = it->second;
    if (!e.dirty) pending.emplace_back(&it->first, &e);
    if (!(e.dirty & bit(t))) ++pendingSlots;
    e.dirty |= bit(t);
  }

  Map::iterator find(std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) it = map.emplace(std::string(key), Slots{}).first;
    return it;
  }

  int writeSlot(const std::string& key, const Slots& e, Type t) {
    const char* typeName = kTypeNames[static_cast<int>(t)];
    sqlite3_stmt* st = (e.present & bit(t)) ? upsert : erase;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, typeName, -1, SQLITE_STATIC);
    if (st == upsert) {
      switch (t) {
        case Type::Int: sqlite3_bind_int(st, 3, e.i); break;
        case Type::Float: sqlite3_bind_double(st, 3, e.f); break;
        case Type::String:
          sqlite3_bind_text(st, 3, e.s.data(), static_cast<int>(e.s.size()), SQLITE_STATIC);
          break;
      }
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  void clearPending() {
    for (auto& [key, e] : pending) e->dirty = 0;
    pending.clear();
    pendingSlots = 0;
  }

  void commit() {
    if (pending.empty()) return;
    if (!db) return clearPending();
    int rc = sqlite3_step(begin);
    sqlite3_reset(begin);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    for (size_t n = 0; rc == SQLITE_OK && n < pending.size(); ++n) {
      auto [key, e] = pending[n];
      for (int t = 0; rc == SQLITE_OK && t < kTypes; ++t)
        if (e->dirty & (1 << t)) rc = writeSlot(*key, *e, static_cast<Type>(t));
    }
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(end);
      sqlite3_reset(end);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
      // Keep everything pending; the next frame tries again.
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      if (!failing)
        say("prefs: could not save to " + file.string() + " (" + sqliteMessage(db, rc) +
            "); will keep trying");
      failing = true;
      return;
    }
    if (failing) say("prefs: saving to " + file.string() + " works again");
    failing = false;
    clearPending();
  }
};

PrefsStore::PrefsStore() : impl_(std::make_unique<Impl>()) {}

PrefsStore::PrefsStore(const std::filesystem::path& dir, Warn warn) : impl_(std::make_unique<Impl>()) {
  impl_->warn = std::move(warn);
  impl_->open(dir);
}

PrefsStore::~PrefsStore() { impl_->commit(); }

int PrefsStore::getInt(std::string_view key, int def) const {
  auto it = impl_->map.find(key);
  return it != impl_->map.end() && (it->second.present & bit(Type::Int)) ? it->second.i : def;
}

float PrefsStore::getFloat(std::string_view key, float def) const {
  auto it = impl_->map.find(key);
  return it != impl_->map.end() && (it->second.present & bit(Type::Float)) ? it->second.f : def;
}

std::string PrefsStore::getString(std::string_view key, std::string_view def) const {
  auto it = impl_->map.find(key);
  return it != impl_->map.end() && (it->second.present & bit(Type::String)) ? it->second.s : std::string(def);
}

bool PrefsStore::has(std::string_view key, Type type) const {
  auto it = impl_->map.find(key);
  return it != impl_->map.end() && (it->second.present & bit(type));
}

PrefsStore::Subscription PrefsStore::subscribe(Rank rank, WriteObserver observer) {
  auto at = std::upper_bound(subscribers_.begin(), subscribers_.end(), rank,
                             [](Rank r, const Subscriber& s) { return r < s.rank; });
  Subscription id = nextSubscription_++;
  subscribers_.insert(at, Subscriber{rank, id, std::move(observer)});
  return id;
}

void PrefsStore::unsubscribe(Subscription id) {
  std::erase_if(subscribers_, [id](const Subscriber& s) { return s.id == id; });
}

void PrefsStore::notify(std::string_view key, Type type, int i, float f, std::string_view s) {
  if (muted_) return;
  for (size_t k = 0; k < subscribers_.size(); ++k) subscribers_[k].observer(key, type, i, f, s);
}

// A write of the value a slot already holds changes nothing on disk, so it is not queued
// (signal keys are written 0 over and over); observers still hear every write.
void PrefsStore::setInt(std::string_view key, int value) {
  auto it = impl_->find(key);
  Slots& e = it->second;
  if (!(e.present & bit(Type::Int)) || e.i != value) {
    e.i = value;
    e.present |= bit(Type::Int);
    impl_->markDirty(it, Type::Int);
  }
  notify(key, Type::Int, value, 0.f, {});
}

void PrefsStore::setFloat(std::string_view key, float value) {
  auto it = impl_->find(key);
  Slots& e = it->second;
  // Compared by bits: -0 and 0 differ, and NaN is always written.
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
  if (!(e.present & bit(Type::Float)) || std::memcmp(&e.f, &value, sizeof value) != 0) {
    e.f = value;
    e.present |= bit(Type::Float);
    impl_->markDirty(it, Type::Float);
  }
  notify(key, Type::Float, 0, value, {});
}

void PrefsStore::setString(std::string_view key, std::string_view value) {
  auto it = impl_->find(key);
  Slots& e = it->second;
  if (!(e.present & bit(Type::String)) || e.s != value) {
    e.s.assign(value);
    e.present |= bit(Type::String);
    impl_->markDirty(it, Type::String);
  }
  notify(key, Type::String, 0, 0.f, value);
}

void PrefsStore::remove(std::string_view key) {
  auto it = impl_->map.find(key);
  if (it == impl_->map.end()) return;
  Slots& e = it->second;
  for (int t = 0; t < kTypes; ++t)
    if (e.present & (1 << t)) impl_->markDirty(it, static_cast<Type>(t));
  e.present = 0;
  e.s.clear();
}

void PrefsStore::commit() { impl_->commit(); }

size_t PrefsStore::pendingWrites() const { return impl_->pendingSlots; }

const std::filesystem::path& PrefsStore::file() const { return impl_->file; }

std::filesystem::path PrefsStore::defaultDir() {
  // Relative XDG paths are invalid by the base-directory rules and are ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return std::filesystem::path(xdg) / "citybus";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::current_path();
  return base / ".local" / "share" / "citybus";
}

std::vector<PrefsStore::Entry> PrefsStore::entries() const {
  std::vector<Entry> out;
  for (auto& [key, slots] : impl_->map) {
    if (slots.present & bit(Type::Int)) out.push_back({key, Type::Int, slots.i, 0.f, {}});
    if (slots.present & bit(Type::Float)) out.push_back({key, Type::Float, 0, slots.f, {}});
    if (slots.present & bit(Type::String)) out.push_back({key, Type::String, 0, 0.f, slots.s});
  }
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return std::tie(a.key, a.type) < std::tie(b.key, b.type); });
  return out;
}

}  // namespace cb
