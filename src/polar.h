// Airfoil polar: lift and drag coefficients over the angle of attack at
// several Reynolds numbers, with linear interpolation in both, the polar file
// (.pol), and the generation of a polar by driving XFOIL.
#ifndef TWIRLO_POLAR_H
#define TWIRLO_POLAR_H

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A map from double keys to values, held in one vector sorted by key: each
// key at most once, compared exactly as doubles (never NaN). Reads like a
// const std::map; keys that arrive in ascending order are appended, others
// are inserted at their place.
template <class V>
class sorted_table {
public:
    using value_type = std::pair<double, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    std::size_t max_size() const { return items_.max_size(); }
    void clear() { items_.clear(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    // The first element whose key is not less than key.
    const_iterator lower_bound(double key) const {
        return std::lower_bound(items_.begin(), items_.end(), key, key_less);
    }
    const_iterator find(double key) const {
        const const_iterator it = lower_bound(key);
        return it != end() && it->first == key ? it : end();
    }
    std::size_t count(double key) const { return find(key) != end() ? 1 : 0; }

    // Makes the value of key from args unless key is present. Returns the
    // element of key and whether it was inserted.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(double key, Args&&... args) {
        if (!items_.empty() && !(items_.back().first < key)) {
            if (items_.back().first == key) return {items_.end() - 1, false};
            const iterator at = std::lower_bound(items_.begin(), items_.end(), key, key_less);
            if (at->first == key) return {at, false};
            return {items_.emplace(at, std::piecewise_construct, std::forward_as_tuple(key),
                                   std::forward_as_tuple(std::forward<Args>(args)...)),
                    true};
        }
        items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                            std::forward_as_tuple(std::forward<Args>(args)...));
        return {items_.end() - 1, true};
    }

private:
    static bool key_less(const value_type& item, double key) { return item.first < key; }

    std::vector<value_type> items_;
};

// Coefficients at one angle of attack.
class data_aoa {
public:
    data_aoa() = default;
    data_aoa(double cl, double cd) : cl_(cl), cd_(cd) {}
    double cl() const { return cl_; }
    double cd() const { return cd_; }

private:
    double cl_ = 0;
    double cd_ = 0;
};

// The table of one Reynolds number, keyed by angle of attack in degrees.
class data_rnr {
public:
    data_rnr();
    data_rnr(double aoa, const data_aoa& values);
    // A copy's read cursor stands on its first entry; a move keeps it.
    data_rnr(const data_rnr& other);
    data_rnr& operator=(const data_rnr& other);
    data_rnr(data_rnr&& other) noexcept;
    data_rnr& operator=(data_rnr&& other) noexcept;

    int add_data(double aoa, double cl, double cd);
    int get_cl_cd(double aoa, double& cl, double& cd) const;
    int rewind();
    int read_aoa_cl_cd(double& aoa, double& cl, double& cd);
    // Room for n entries, so that adding up to n of them allocates nothing.
    void reserve(std::size_t n) { entries_.reserve(n); }

    const sorted_table<data_aoa>& entries() const { return entries_; }

private:
    sorted_table<data_aoa> entries_;
    std::size_t cursor_ = 0;  // index into entries_; its size is the end position
};

// Reports the Reynolds number step (1-based) of a running polar generation.
using polar_progress = std::function<void(int step, int steps)>;

struct xfoil_options;

class polar {
public:
    polar() = default;
    explicit polar(const std::string& filename);

    int add_data(double re, double aoa, double cl, double cd);
    int get_cl_cd(double re, double aoa, double& cl, double& cd) const;
    int clear();

    int save(const std::string& filename);
    int load(const std::string& filename);

    // Runs XFOIL for every Reynolds number step and adds what it delivers
    // (src/xfoil.h; options: workers, time limit, cancel). Returns 0 when
    // every step was added, 1 otherwise.
    int create(const std::string& coordinates_file, int panels, double le_te, double ncrit,
               int iterations, double rnr_from, int rnr_steps, double rnr_to, double aoa_from,
               double aoa_to_pos, double aoa_to_neg, double aoa_inc,
               const polar_progress& progress = polar_progress(),
               const xfoil_options* options = nullptr);

    const sorted_table<data_rnr>& tables() const { return tables_; }

private:
    sorted_table<data_rnr> tables_;
    // The text of the polar file that tables_ hold, for as long as nothing
    // else has changed them (from_source_): reading the same text again then
    // gives the same tables without converting it once more.
    std::string source_;
    bool from_source_ = false;
};

#endif
