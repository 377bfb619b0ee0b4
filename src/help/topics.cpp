/*
 * Reads help files into topics and looks them up by word. LoadFrom passes the bytes of each
 * readable file to Add, where readTopic checks one record at a time and file() indexes what
 * passes. Two maps must stay in step: topics_ owns the topics by name, while words_ leads from a
 * name or alias to the names of the topics it finds. Load swaps a freshly read set in as the
 * process-wide one that Current hands out.
 */
#include "help/topics.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "config/config.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/files.h"
#include "recordjar/recordjar.h"
#include "text/color.h"
#include "text/quote.h"
#include "text/unfold.h"
#include "text/unicode.h"

namespace help {
namespace {

// The free text of a help record is its body.
constexpr std::string_view textField = "TEXT";

// Where a record is, for log lines: "Help start.kvz [Record 2]".
std::string place(std::string_view file, std::size_t record) {
  return "Help " + std::string(file) + " [Record " + std::to_string(record) + "]";
}

// The topic of one record, or a topic without a name when the record gives none that can be
// kept. `problems` counts what was logged.
Topic readTopic(const recordjar::Record& record, std::string_view where, std::size_t& problems) {
  Topic topic;
  for (const auto [name, value] : record) {
    if (name == "TOPIC" || name == "ALIAS" || name == "ALIASES" || name == textField) continue;
    logging::Printf("{}: unknown field {}", where, text::Quote(name));
    ++problems;
  }
  const std::string_view raw = record.Value("TOPIC");
  topic.name = recordjar::decode::Keyword(raw);
  if (topic.name.empty()) {
    logging::Printf("{}: no topic name, skipped", where);
    ++problems;
    // The empty name is the signal to Add to pass over this record; the other rejections below
    // answer the same way.
    return {};
  }
  if (text::Fields(raw).size() > 1) {
    logging::Printf("{} Warning: topic name {} holds white space, read as {}", where,
                    text::Quote(text::TrimSpace(raw)), text::Quote(topic.name));
    ++problems;
  }
  if (topic.name.size() > maxWordBytes) {
    logging::Printf("{}: topic name {} is longer than {} bytes, skipped", where,
                    text::Quote(topic.name), maxWordBytes);
    ++problems;
    return {};
  }

  // The space keeps the two fields apart: "GO" and "WALK" must not run together as "GOWALK".
  const std::string words =
      std::string(record.Value("ALIAS")) + " " + std::string(record.Value("ALIASES"));
  for (std::string& alias : recordjar::decode::KeywordList(words)) {
    if (alias == topic.name) continue;
    if (alias.size() > maxWordBytes) {
      logging::Printf("{}: alias {} of topic {} is longer than {} bytes, dropped", where,
                      text::Quote(alias), text::Quote(topic.name), maxWordBytes);
      ++problems;
      continue;
    }
    // Tested before the push, so 64 aliases fit and the next acceptable one ends the loop, logged
    // once however many follow. Words skipped above do not use up a place.
    if (topic.aliases.size() == maxAliases) {
      logging::Printf("{}: topic {} has more than {} aliases, the rest are dropped", where,
                      text::Quote(topic.name), maxAliases);
      ++problems;
      break;
    }
    topic.aliases.push_back(std::move(alias));
  }

  topic.text = text::Colorize(text::Unfold(record.Value(textField)));
  if (text::TrimSpace(topic.text).empty()) {
    logging::Printf("{}: topic {} has no text, skipped", where, text::Quote(topic.name));
    ++problems;
    return {};
  }
  // Measured after Colorize, so the limit applies to the text as stored: 16384 bytes pass, 16385
  // do not.
  if (topic.text.size() > maxTextBytes) {
    logging::Printf("{}: the text of topic {} is longer than {} bytes, skipped", where,
                    text::Quote(topic.name), maxTextBytes);
    ++problems;
    return {};
  }
  return topic;
}

// The process-wide topics. Replaced only by Load, before commands run; never destroyed, so
// that nothing reading it can outlive it.
Topics*& processTopics() {
  static Topics* topics = new Topics();
  return topics;
}

}  // namespace

Topics::Added Topics::Add(std::string_view file, std::string_view bytes) {
  Added added;
  std::size_t& problems = added.problems;
  const recordjar::Jar jar = recordjar::Read(bytes, textField);
  for (std::size_t at = 0; at < jar.size(); ++at) {
    const std::string where = place(file, at + 1);
    Topic topic = readTopic(jar[at], where, problems);
    if (topic.name.empty()) continue;
    // A full set still takes a record whose name it already holds, since file() removes the
    // earlier topic first and the size stays at 256. The first new name ends the reading of this
    // file.
    if (topics_.size() >= maxTopics && !topics_.contains(topic.name)) {
      logging::Printf("Help {}: more than {} topics, the rest are skipped", file, maxTopics);
      ++problems;
      break;
    }
    topic.file = std::string(file);
    // The parameter `file` hides the member function of that name, hence `this->`.
    problems += this->file(std::move(topic), where);
    ++added.topics;
  }
  return added;
}

std::size_t Topics::file(Topic topic, std::string_view where) {
  std::size_t problems = 0;
  if (const auto earlier = topics_.find(topic.name); earlier != topics_.end()) {
    logging::Printf("{} Warning: topic {} replaces the one in {}", where, text::Quote(topic.name),
                    earlier->second.file);
    ++problems;
    // Must come before the indexing below: the earlier topic's aliases may differ and would
    // otherwise go on finding this name, and emplace would leave the earlier topic in place.
    unfile(topic.name);
  }
  std::vector<std::string> words{topic.name};
  words.insert(words.end(), topic.aliases.begin(), topic.aliases.end());
  for (const std::string& word : words) {
    // A new word gets an empty list here, which the push below fills at once. Topics may share a
    // word: if MOVE and TRAVEL both have the alias GO, its list holds both names and only a
    // warning is logged.
    std::vector<std::string>& finds = words_[word];
    if (!finds.empty()) {
      std::string others;
      for (const std::string& other : finds) {
        if (!others.empty()) others += ", ";
        others += text::Quote(other);
      }
      logging::Printf("{} Warning: {} of topic {} also finds {}", where, text::Quote(word),
                      text::Quote(topic.name), others);
      ++problems;
    }
    finds.push_back(topic.name);
  }
  std::string name = topic.name;
  topics_.emplace(std::move(name), std::move(topic));
  return problems;
}

void Topics::unfile(const std::string& name) {
  const auto it = topics_.find(name);
  if (it == topics_.end()) return;
  std::vector<std::string> words{it->second.name};
  words.insert(words.end(), it->second.aliases.begin(), it->second.aliases.end());
  for (const std::string& word : words) {
    const auto w = words_.find(word);
    if (w == words_.end()) continue;
    std::erase(w->second, name);
    // An empty list must not stay: Find would take it for an exact match and return nothing
    // instead of trying the word as a prefix.
    if (w->second.empty()) words_.erase(w);
  }
  topics_.erase(it);
}

// The pointers lead into topics_ and hold until their topic is replaced or the set is destroyed.
std::vector<const Topic*> Topics::Find(std::string_view word) const {
  std::vector<const Topic*> found;
  if (word.empty()) return found;
  std::vector<std::string_view> names;
  if (const auto exact = words_.find(word); exact != words_.end()) {
    names.assign(exact->second.begin(), exact->second.end());
  } else {
    // The map is sorted, so words sharing a prefix stand together: for "STA", the walk starts at
    // the first word not below it, takes START and STATUS, and stops at STOP.
    for (auto it = words_.lower_bound(word); it != words_.end() && it->first.starts_with(word);
         ++it) {
      names.insert(names.end(), it->second.begin(), it->second.end());
    }
  }
  // A topic can be reached through several words with the prefix, such as its name and an alias;
  // sorting first lets unique drop the repeats and gives the name order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // The result of find needs no check, because file() and unfile() keep every name listed in
  // words_ present in topics_.
  for (const std::string_view name : names) found.push_back(&topics_.find(name)->second);
  return found;
}

std::vector<std::string> Topics::Names() const {
  std::vector<std::string> names;
  names.reserve(topics_.size());
  for (const auto& [name, topic] : topics_) names.push_back(name);
  return names;
}

Loaded LoadFrom(const std::filesystem::path& dataDir) {
  Loaded loaded;
  const std::filesystem::path dir = dataDir / "help";
  logging::Printf("Loading help");
  for (const std::filesystem::path& path : recordjar::JarFiles(dir)) {
    const std::string base = path.filename().string();
    ++loaded.files;
    const recordjar::WholeFile read = recordjar::ReadWhole(path, maxFileBytes);
    if (!read.ok) {
      logging::Printf("Error {} help {}: {}", read.closing ? "closing" : "loading", base,
                      read.error);
      ++loaded.problems;
      // A file that fails is counted as a problem and the remaining files are still read.
      continue;
    }
    const Topics::Added added = loaded.topics.Add(base, read.bytes);
    loaded.problems += added.problems;
    logging::Printf("Loaded help {}: {} topics", base, added.topics);
  }
  // This can be less than the sum of the counts per file: a topic given by two files counts once
  // in each but is held once.
  logging::Printf("Finished loading {} help topics.", loaded.topics.size());
  return loaded;
}

void Load() {
  // Reading finishes before the old set is deleted, so an exception from LoadFrom leaves the old
  // one in place. References from Current and pointers from its Find do not survive the delete.
  Loaded loaded = LoadFrom(config::Server.DataDir);
  Topics*& topics = processTopics();
  delete topics;
  topics = new Topics(std::move(loaded.topics));
}

const Topics& Current() {
  return *processTopics();
}

}  // namespace help
