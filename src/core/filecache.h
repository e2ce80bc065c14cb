// What the readers made of the files they read, kept while the files stay as
// they were. A file loaded again unchanged is neither read nor converted
// again, and every object loaded from it shares the one converted copy. A
// changed, replaced or removed file is read again (or fails) as if nothing
// were kept.
#ifndef TWIRLO_FILECACHE_H
#define TWIRLO_FILECACHE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Identity and state of a file as stat gives them: device, inode, size, and
// the times of the last change of content and of the inode, to the
// nanosecond. Every write to a file sets its status change time to the
// current tick of the file system's clock.
struct file_stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_s = 0, modified_ns = 0;
    std::int64_t changed_s = 0, changed_ns = 0;

    bool operator==(const file_stamp& o) const;
    bool operator!=(const file_stamp& o) const { return !(*this == o); }
};

// The state of the file that filename names now; false when stat fails.
bool stat_file(const std::string& filename, file_stamp& state);

// Whether the file has settled: it was last changed long enough ago that a
// further change gives it a new state. Until then it is read at every load.
bool file_settled(const std::string& filename);

// The part of file_cache that does not depend on what a file turns into.
class file_cache_base {
public:
    // How much a cache keeps at most of what no object holds any more: this
    // many files, and files of this many bytes together.
    static constexpr std::size_t max_files = 64;
    static constexpr std::size_t max_bytes = std::size_t(32) << 20;

    file_cache_base(const file_cache_base&) = delete;
    file_cache_base& operator=(const file_cache_base&) = delete;

protected:
    using parsed = std::shared_ptr<const void>;
    using parse_text = std::function<parsed(const std::string& text)>;

    explicit file_cache_base(parse_text parse) : parse_(std::move(parse)) {}
    ~file_cache_base() = default;

    // What parse made of the file's text; null when the file cannot be read
    // (load_text decides which files can). When that is `held`, same is set
    // and null returned: the caller keeps what it holds.
    parsed get(const std::string& filename, const void* held, bool& same);

private:
    struct entry {
        file_stamp state;
        parsed value;
        std::size_t bytes = 0;
        std::uint64_t last_use = 0;
    };
    // The answer for a file and what it depended on: the file's state, or
    // that there was no file. stable: asking again while the file is in the
    // same state gives the same answer.
    struct answer {
        parsed value;
        bool present = false;
        file_stamp state;
        bool stable = false;
    };

    answer read(const std::string& filename);
    void keep(const std::string& filename, const file_stamp& state, const parsed& value,
              std::size_t bytes);

    const parse_text parse_;
    std::mutex lock_;  // guards everything below
    std::unordered_map<std::string, entry> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t uses_ = 0;
};

// A cache of the files of one format: parse turns a file's whole text into
// the reader's T. Safe to use from several threads at once.
template <class T>
class file_cache : public file_cache_base {
public:
    explicit file_cache(std::shared_ptr<const T> (*parse)(const std::string& text))
        : file_cache_base([parse](const std::string& text) -> parsed { return parse(text); }) {}

    // What the file holds; null when it cannot be read.
    std::shared_ptr<const T> get(const std::string& filename) {
        bool same = false;
        return std::static_pointer_cast<const T>(file_cache_base::get(filename, nullptr, same));
    }

    // The same into value: false when the file cannot be read (value is left
    // as it was). A value that holds the file's content already is left
    // alone, so that objects sharing it do not count their references.
    bool load(const std::string& filename, std::shared_ptr<const T>& value) {
        bool same = false;
        parsed read = file_cache_base::get(filename, value.get(), same);
        if (same) return true;
        if (!read) return false;
        value = std::static_pointer_cast<const T>(std::move(read));
        return true;
    }
};

// While a file_snapshot lives on a thread, every file is looked at once on
// that thread: the first load of a file stats it (and reads it when it has
// changed), and later loads of the same name take what that one found. A
// batch analysis takes one per operating point, so that the point sees one
// state of each file however often its stations name it. Snapshots may nest;
// the outermost one counts.
class file_snapshot {
public:
    struct seen {
        const file_cache_base* cache;
        std::string filename;
        std::shared_ptr<const void> value;
        bool present;      // stat found the file, in this state:
        file_stamp state;
        bool stable;       // the same state gives the same value
    };
    // What loads have found so far while this snapshot lived.
    using record = std::vector<seen>;

    file_snapshot();
    ~file_snapshot();
    file_snapshot(const file_snapshot&) = delete;
    file_snapshot& operator=(const file_snapshot&) = delete;

    // What loads have found while this snapshot lived (records taken in not
    // included).
    const record& files() const { return seen_; }
    // Whether every file of an earlier record is still as it was then (and
    // was stable): loads made now would find what they found then. If so the
    // record is taken into this snapshot, so that later loads of its files
    // take those findings; it must outlive the snapshot.
    bool take_if_unchanged(const record& earlier);
    // Takes an earlier record that the caller knows to be unchanged and
    // stable (see take_if_unchanged) without looking at its files.
    void take(const record& earlier) { taken_.push_back(&earlier); }

private:
    friend class file_cache_base;
    const seen* find(const file_cache_base* cache, const std::string& filename) const;

    record seen_;
    std::vector<const record*> taken_;
    bool outermost_ = false;
};

#endif
