#include "platform/prefs/prefs_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace fs = std::filesystem;
using cb::PrefsStore;

namespace {

// A fresh folder per test, removed afterwards.
class Prefs : public ::testing::Test {
 protected:
  void SetUp() override { dir = cbtest::scratchDir("prefs-" + cbtest::testId()); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  PrefsStore::Warn collect() {
    return [this](const std::string& m) { warnings.push_back(m); };
  }

  fs::path dir;
  std::vector<std::string> warnings;
};

void writeBytes(const fs::path& p, const std::string& bytes, std::streamoff at = 0) {
  std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
  if (!f) f.open(p, std::ios::out | std::ios::binary);
  f.seekp(at);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

bool contains(const std::string& text, const fs::path& p) {
  return text.find(p.string()) != std::string::npos;
}

}  // namespace

TEST_F(Prefs, MissingValuesReadAsDefaults) {
  PrefsStore mem;
  PrefsStore disk(dir, collect());
  for (PrefsStore* s : {&mem, &disk}) {
    EXPECT_EQ(s->getInt("Levels"), 0);
    EXPECT_EQ(s->getInt("Levels", 7), 7);
    EXPECT_EQ(s->getFloat("Music"), 0.f);
    EXPECT_EQ(s->getFloat("Music", 0.5f), 0.5f);
    EXPECT_EQ(s->getString("Steering"), "");
    EXPECT_EQ(s->getString("Steering", "button"), "button");
    EXPECT_FALSE(s->has("Levels", PrefsStore::Type::Int));
    // A value of one type leaves the other slots at their defaults.
    s->setString("Steering", "tilt");
    EXPECT_EQ(s->getInt("Steering", -1), -1);
    EXPECT_FALSE(s->has("Steering", PrefsStore::Type::Float));
  }
  EXPECT_TRUE(disk.persistent());
  EXPECT_FALSE(mem.persistent());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Prefs, OneKeyHoldsEachTypeSideBySideAcrossReopen) {
  {
    PrefsStore s(dir, collect());
    s.setInt("Music", 2);
    s.setFloat("Music", 0.3f);
    s.setInt("Gone", 5);
    s.setString("Gone", "x");
    s.commit();
    s.remove("Gone");
    EXPECT_FALSE(s.has("Gone", PrefsStore::Type::Int));
    s.setInt("Levels", 6);  // not committed by hand: the destructor does it
  }
  PrefsStore s(dir, collect());
  EXPECT_EQ(s.getInt("Music"), 2);
  EXPECT_EQ(s.getFloat("Music"), 0.3f);
  EXPECT_EQ(s.getString("Music", "none"), "none");
  EXPECT_EQ(s.getInt("Levels"), 6);
  EXPECT_FALSE(s.has("Gone", PrefsStore::Type::Int));
  EXPECT_FALSE(s.has("Gone", PrefsStore::Type::String));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Prefs, KeysAndStringsRoundTripAsGiven) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x'); DROP TABLE prefs;--", "'; DELETE FROM prefs; --"},
      {"Steering", "say \"hi\" and 'bye'"},
      {"Grüße 🚌", "ünïcödé ✓"},
      {"", "empty key"},
      {std::string("nul\0inside", 10), std::string("a\0b", 3)},
      {"levels", "case matters"},
  };
  {
    PrefsStore s(dir, collect());
    for (auto& [k, v] : cases) s.setString(k, v);
    s.setInt("Levels", 3);
    s.commit();
  }
  PrefsStore s(dir, collect());
  for (auto& [k, v] : cases) EXPECT_EQ(s.getString(k), v) << k;
  EXPECT_EQ(s.getInt("Levels"), 3);
  EXPECT_FALSE(s.has("Levels", PrefsStore::Type::String));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Prefs, EveryWriteIsObservedButRepeatsAreNotQueued) {
  PrefsStore s;
  std::vector<std::string> seen;
  s.subscribe(PrefsStore::Rank::Trace,
              [&](std::string_view key, PrefsStore::Type t, int i, float f, std::string_view str) {
                seen.push_back(std::string(key) + ":" + std::to_string(static_cast<int>(t)) + ":" +
                               std::to_string(i) + ":" + std::to_string(f) + ":" + std::string(str));
              });
  s.setInt("Comp", 0);
  s.setInt("Comp", 0);
  s.setFloat("Music", 0.5f);
  s.setString("Steering", "tilt");
  EXPECT_EQ(seen, (std::vector<std::string>{"Comp:0:0:0.000000:", "Comp:0:0:0.000000:", "Music:1:0:0.500000:",
                                            "Steering:2:0:0.000000:tilt"}));
  EXPECT_EQ(s.pendingWrites(), 3u);
  s.commit();
  EXPECT_EQ(s.pendingWrites(), 0u);
  s.setInt("Comp", 0);  // unchanged
  EXPECT_EQ(s.pendingWrites(), 0u);
}

// A game killed in the middle of its frames keeps every frame it committed, whole.
TEST_F(Prefs, SurvivesKillDuringPerFrameCommits) {
  constexpr int kWrites = 20;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    PrefsStore s(dir);
    for (int frame = 1; frame < 1000000; ++frame) {
      // One key new to this frame, the rest overwritten every frame in all three types.
      s.setInt("frame/" + std::to_string(frame), frame);
      for (int k = 1; k < kWrites; ++k) {
        std::string key = "slot" + std::to_string(k);
        if (k % 3 == 0)
          s.setString(key, "frame " + std::to_string(frame));
        else if (k % 3 == 1)
          s.setInt(key, frame);
        else
          s.setFloat(key, static_cast<float>(frame));
      }
      s.commit();
      if (write(fds[1], &frame, sizeof frame) != sizeof frame) break;
    }
    _exit(0);
  }
  close(fds[1]);
  int reported = 0, n = 0;
  while (reported < 300 && read(fds[0], &n, sizeof n) == sizeof n) reported = n;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (read(fds[0], &n, sizeof n) == sizeof n) reported = n;
  close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(reported, 300);

  PrefsStore s(dir, collect());
  ASSERT_TRUE(warnings.empty()) << warnings.front();
  // The last frame on disk is the last one reported, or the one after if the kill came
  // between its commit and its report.
  int last = s.getInt("slot1");
  ASSERT_TRUE(last == reported || last == reported + 1) << last << " vs " << reported;
  for (int k = 1; k < kWrites; ++k) {
    std::string key = "slot" + std::to_string(k);
    if (k % 3 == 0)
      EXPECT_EQ(s.getString(key), "frame " + std::to_string(last)) << key;
    else if (k % 3 == 1)
      EXPECT_EQ(s.getInt(key), last) << key;
    else
      EXPECT_EQ(s.getFloat(key), static_cast<float>(last)) << key;
  }
  for (int f = 1; f <= last; ++f) ASSERT_EQ(s.getInt("frame/" + std::to_string(f)), f) << f;
  EXPECT_FALSE(s.has("frame/" + std::to_string(last + 1), PrefsStore::Type::Int));
}

// A damaged store is kept under a new name, and the game starts fresh with one warning.
TEST_F(Prefs, DamagedFileIsMovedAsideAndReplacedByAFreshStore) {
  struct Case {
    const char* name;
    void (*damage)(const fs::path& db);
  };
  const Case cases[] = {
      {"random bytes", [](const fs::path& db) { writeBytes(db, randomBytes(8192, 1)); }},
      {"overwritten table page",
       [](const fs::path& db) {
         {
           PrefsStore s(db.parent_path());
           for (int i = 0; i < 400; ++i) s.setString("key" + std::to_string(i), std::string(40, 'v'));
         }
         ASSERT_GT(fs::file_size(db), 8192u);
         writeBytes(db, randomBytes(2048, 2), 4096);  // the table's root page; the header intact
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    warnings.clear();
    const fs::path db = dir / "prefs.db";
    c.damage(db);
    writeBytes(dir / "prefs.db.broken-1", "an earlier casualty");
    const std::string before = [&] {
      std::ifstream f(db, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(f), {});
    }();

    {
      PrefsStore s(dir, collect());
      ASSERT_EQ(warnings.size(), 1u);
      const fs::path aside = dir / "prefs.db.broken-2";
      EXPECT_TRUE(contains(warnings[0], db)) << warnings[0];
      EXPECT_TRUE(contains(warnings[0], aside)) << warnings[0];
      EXPECT_TRUE(s.persistent());
      EXPECT_FALSE(s.has("key1", PrefsStore::Type::String));
      std::ifstream f(aside, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), before);
      s.setInt("Levels", 4);
    }
    PrefsStore again(dir, collect());
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(again.getInt("Levels"), 4);
  }
}

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A killed game leaves its last frames in the write-ahead log. When the store itself is damaged,
// the log goes aside with it (it belongs to that file; replayed into a fresh store it would
// bring back pages of the old one), and the fresh store starts with no log at all.
TEST_F(Prefs, ADamagedStoreTakesItsLogAsideWithIt) {
  const fs::path killed = dir / "killed", intact = dir / "intact";
  {
    PrefsStore s(dir);  // pages on disk that the log will not cover
    for (int i = 0; i < 400; ++i) s.setString("key" + std::to_string(i), std::string(40, 'v'));
  }
  {
    PrefsStore s(dir);
    s.setInt("Levels_cmp", 12);
    s.setString("Steering", "wheel");
    s.commit();
    // Copied while the store is open: what a kill leaves behind.
    for (const fs::path& to : {killed, intact}) {
      fs::create_directories(to);
      for (const char* f : {"prefs.db", "prefs.db-wal"}) fs::copy_file(dir / f, to / f);
    }
  }
  ASSERT_GT(fs::file_size(killed / "prefs.db-wal"), 0u);
  EXPECT_EQ(PrefsStore(intact).getInt("Levels_cmp"), 12);  // the log holds the writes

  const std::string wal = readAll(killed / "prefs.db-wal");
  // Every page but the first (which the log may hold a copy of) overwritten.
  writeBytes(killed / "prefs.db", randomBytes(fs::file_size(killed / "prefs.db") - 4096, 7), 4096);
  const std::string damaged = readAll(killed / "prefs.db");
  {
    PrefsStore s(killed, collect());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(contains(warnings[0], killed / "prefs.db.broken-1")) << warnings[0];
    EXPECT_TRUE(s.persistent());
    EXPECT_FALSE(s.has("Levels_cmp", PrefsStore::Type::Int));
    EXPECT_EQ(readAll(killed / "prefs.db.broken-1"), damaged);
    EXPECT_EQ(readAll(killed / "prefs.db.broken-1-wal"), wal);
    s.setInt("Levels", 1);
  }
  PrefsStore again(killed, collect());
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(again.getInt("Levels"), 1);
  EXPECT_FALSE(again.has("Steering", PrefsStore::Type::String));
}

// A plain file where the data folder belongs is kept aside, and the game saves as usual.
TEST_F(Prefs, ADataFolderThatIsAFileIsKeptAside) {
  const fs::path where = dir / "citybus";
  writeBytes(where, "my notes");
  {
    PrefsStore s(where, collect());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("is a file"), std::string::npos) << warnings[0];
    EXPECT_TRUE(contains(warnings[0], dir / "citybus.broken-1")) << warnings[0];
    EXPECT_TRUE(s.persistent());
    s.setInt("Score", 50);
  }
  EXPECT_EQ(readAll(dir / "citybus.broken-1"), "my notes");
  EXPECT_EQ(PrefsStore(where, collect()).getInt("Score"), 50);
  EXPECT_EQ(warnings.size(), 1u);
}

// Another process holding the write lock makes a commit fail; nothing is lost, and the
// next commit after the lock goes saves it all.
TEST_F(Prefs, FailedCommitKeepsWritesForTheNextOne) {
  PrefsStore s(dir, collect());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  s.setInt("Score", 200);
  s.commit();
  s.setInt("Levels", 2);
  s.commit();
  EXPECT_EQ(warnings.size(), 1u);  // once per streak of failures, not every frame
  EXPECT_EQ(s.pendingWrites(), 2u);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  s.commit();
  EXPECT_EQ(s.pendingWrites(), 0u);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[1].find("works again"), std::string::npos) << warnings[1];
  PrefsStore reopened(dir, collect());
  EXPECT_EQ(reopened.getInt("Score"), 200);
  EXPECT_EQ(reopened.getInt("Levels"), 2);
}

// The game still runs, with one warning saying nothing will be saved.
TEST_F(Prefs, UnusableLocationFallsBackToMemory) {
  writeBytes(dir / "file", "not a folder");
  fs::create_directories(dir / "db-is-folder" / "prefs.db");
  for (fs::path where : {dir / "file" / "citybus", dir / "db-is-folder"}) {
    SCOPED_TRACE(where);
    warnings.clear();
    PrefsStore s(where, collect());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("memory only"), std::string::npos) << warnings[0];
    EXPECT_FALSE(s.persistent());
    s.setInt("Score", 200);
    s.commit();
    EXPECT_EQ(s.getInt("Score"), 200);
    EXPECT_EQ(s.pendingWrites(), 0u);
  }
  EXPECT_TRUE(fs::is_directory(dir / "db-is-folder" / "prefs.db"));
}

TEST_F(Prefs, DefaultDirFollowsXdgDataHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(PrefsStore::defaultDir(), fs::path("/data/citybus"));
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(PrefsStore::defaultDir(), fs::path("/home/player/.local/share/citybus"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PrefsStore::defaultDir(), fs::path("/home/player/.local/share/citybus"));
  oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}
