// The cache of parsed files: entries by file name, each with the state its
// file had when it was read; looked up with one stat, read again through
// load_text when the state differs.
#include "core/filecache.h"

#include <sys/stat.h>

#include <ctime>

#include "core/textio.h"

bool file_stamp::operator==(const file_stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified_s == o.modified_s && modified_ns == o.modified_ns && changed_s == o.changed_s &&
           changed_ns == o.changed_ns;
}

bool stat_file(const std::string& filename, file_stamp& state) {
    struct stat st;
    if (::stat(filename.c_str(), &st) != 0) return false;
    state.device = static_cast<std::uint64_t>(st.st_dev);
    state.inode = static_cast<std::uint64_t>(st.st_ino);
    state.size = static_cast<std::int64_t>(st.st_size);
    state.modified_s = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    state.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    state.changed_s = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    state.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    return true;
}

namespace {

thread_local file_snapshot* current_snapshot = nullptr;

const std::int64_t ns_per_s = 1000000000;

// Whether a file whose state was taken before `now` can be trusted to show
// every later write by a new state. File times come from a clock that
// advances in ticks (a few milliseconds; whole seconds or more on file
// systems that keep coarse times, recognisable by times without digits below
// 10 ms): a write within the same tick as the last one can leave every time
// as it was. So a file changed less than a tick before it was read is read
// again at every load until it has settled.
bool settled(const file_stamp& state, const timespec& now) {
    const bool coarse = state.changed_ns % 10000000 == 0;
    const std::int64_t tick = coarse ? 2 * ns_per_s : 50000000;
    const std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - state.changed_s) * ns_per_s +
                             (static_cast<std::int64_t>(now.tv_nsec) - state.changed_ns);
    return age > tick;
}

timespec clock_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

}  // namespace

bool file_settled(const std::string& filename) {
    file_stamp state;
    return stat_file(filename, state) && settled(state, clock_now());
}

file_snapshot::file_snapshot() {
    if (current_snapshot == nullptr) {
        current_snapshot = this;
        outermost_ = true;
    }
}

file_snapshot::~file_snapshot() {
    if (outermost_) current_snapshot = nullptr;
}

bool file_snapshot::take_if_unchanged(const record& earlier) {
    for (const seen& s : earlier) {
        if (!s.stable) return false;
        file_stamp now;
        const bool present = stat_file(s.filename, now);
        if (present != s.present || (present && now != s.state)) return false;
    }
    take(earlier);
    return true;
}

const file_snapshot::seen* file_snapshot::find(const file_cache_base* cache,
                                               const std::string& filename) const {
    for (const seen& s : seen_)
        if (s.cache == cache && s.filename == filename) return &s;
    for (const record* r : taken_)
        for (const seen& s : *r)
            if (s.cache == cache && s.filename == filename) return &s;
    return nullptr;
}

file_cache_base::parsed file_cache_base::get(const std::string& filename, const void* held,
                                             bool& same) {
    file_snapshot* const snapshot = current_snapshot;
    if (snapshot != nullptr) {
        if (const file_snapshot::seen* s = snapshot->find(this, filename)) {
            same = s->value && s->value.get() == held;
            return same ? nullptr : s->value;
        }
    }
    answer a = read(filename);
    if (snapshot != nullptr)
        snapshot->seen_.push_back({this, filename, a.value, a.present, a.state, a.stable});
    same = a.value && a.value.get() == held;
    return same ? nullptr : std::move(a.value);
}

file_cache_base::answer file_cache_base::read(const std::string& filename) {
    answer a;
    a.present = stat_file(filename, a.state);
    // No file at all: stat failing means opening fails as well.
    a.stable = !a.present;
    if (a.present) {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = entries_.find(filename);
        if (it != entries_.end() && it->second.state == a.state) {
            it->second.last_use = ++uses_;
            a.value = it->second.value;
            a.stable = true;
            return a;
        }
    }
    const timespec now = clock_now();
    std::string text;
    if (load_text(filename, text)) a.value = parse_(text);
    // Kept only when the file did not change while it was read and has
    // settled; otherwise any older entry goes.
    file_stamp after;
    if (a.value && a.present && stat_file(filename, after) && after == a.state &&
        settled(a.state, now)) {
        a.stable = true;
        keep(filename, a.state, a.value, text.size());
    } else {
        keep(filename, a.state, nullptr, 0);
    }
    return a;
}

void file_cache_base::keep(const std::string& filename, const file_stamp& state,
                           const parsed& value, std::size_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto old = entries_.find(filename);
    if (old != entries_.end()) {
        bytes_ -= old->second.bytes;
        entries_.erase(old);
    }
    if (!value) return;
    entries_[filename] = entry{state, value, bytes, ++uses_};
    bytes_ += bytes;
    // The least recently used go first.
    while (entries_.size() > max_files || bytes_ > max_bytes) {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.last_use < oldest->second.last_use) oldest = it;
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
    }
}
