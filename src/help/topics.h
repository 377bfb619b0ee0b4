#pragma once
// The help topics HELP shows: record jars in the help/ folder of the data directory, beside
// zones/, every "*.kvz" file there read at start-up in the order of the file names. One record
// a topic: `Topic:` its name, one word; `Aliases:` (or `Alias:`) other words that find it; the
// free text its body, unfolded like a description, its colour placeholders made codes, folded
// for each player as any message is.
//
// Help files are treated as hostile: every limit below is checked, a problem is logged and
// what it concerns is skipped, and nothing a file holds names another file. The limits keep
// what HELP sends well inside a connection's output bound.
//
// Thread-safety: the process-wide topics (Current) are read once at start-up, before any
// command runs, and never changed afterwards, so commands read them without a lock. A Topics
// of one's own is not safe to change while another thread reads it.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace help {

// A help file larger than this is not read.
inline constexpr std::size_t maxFileBytes = 1 << 20;
// Topics beyond this many are skipped: the list HELP shows must stay one screenful or so.
inline constexpr std::size_t maxTopics = 256;
// The longest name or alias, in bytes: a word a player types.
inline constexpr std::size_t maxWordBytes = 24;
// Aliases of one topic beyond this many are dropped.
inline constexpr std::size_t maxAliases = 64;
// The longest body of a topic, in bytes, colour codes included.
inline constexpr std::size_t maxTextBytes = 16 * 1024;

struct Topic {
  std::string name;                  // a keyword: upper-cased, without white space
  std::vector<std::string> aliases;  // keywords, sorted; the name is not among them
  std::string text;                  // the body, unfolded, with its colour codes
  std::string file;                  // the help file it came from
};

class Topics {
 public:
  struct Added {
    std::size_t topics = 0;    // kept, replacements included
    std::size_t problems = 0;  // logged
  };
  // Adds the topics of one help file's `bytes`; `file` names it in log lines. A topic with
  // the name of an earlier one replaces it.
  Added Add(std::string_view file, std::string_view bytes);

  // What `word` (upper-cased, as a command's words are) finds, in name order: the topics it
  // names exactly, by name or alias; when there are none, every topic with a name or alias
  // that begins with it. Nothing for an empty word.
  std::vector<const Topic*> Find(std::string_view word) const;
  // The names of all topics, sorted.
  std::vector<std::string> Names() const;
  std::size_t size() const { return topics_.size(); }
  bool empty() const { return topics_.empty(); }

 private:
  // Files `topic` under its name and words; returns the problems logged.
  std::size_t file(Topic topic, std::string_view where);
  void unfile(const std::string& name);

  std::map<std::string, Topic, std::less<>> topics_;  // by name
  // Every name and alias, each with the topics it finds (usually one).
  std::map<std::string, std::vector<std::string>, std::less<>> words_;
};

// What LoadFrom found.
struct Loaded {
  Topics topics;
  std::size_t files = 0;     // help files read
  std::size_t problems = 0;  // problems logged
};

// Reads every "*.kvz" file of `dataDir`/help, in the order of their names. A missing folder
// gives no topics and no problem.
Loaded LoadFrom(const std::filesystem::path& dataDir);

// Reads the help of the settings' data directory into the process-wide topics. Start-up only
// (tests load again between commands, never during one).
void Load();

// The process-wide topics; empty until Load.
const Topics& Current();

}  // namespace help
