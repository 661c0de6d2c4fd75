#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace ambrel {

static_assert(std::endian::native == std::endian::little,
              "world files hold little-endian numbers as they stand in memory");

// Plain numbers and texts appended to a byte buffer, for the sections of a
// world file.
class ByteWriter {
  public:
    template <typename T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        PutBytes(&value, sizeof value);
    }
    void PutBytes(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }
    void PutString(const std::string& text) {
        Put(static_cast<uint32_t>(text.size()));
        PutBytes(text.data(), text.size());
    }
    std::vector<uint8_t>& Bytes() { return out_; }

  private:
    std::vector<uint8_t> out_;
};

// Reads what a ByteWriter wrote. A read past the end yields zeros and leaves
// Ok() false for good, so a caller checks once at the end.
class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
    explicit ByteReader(const std::vector<uint8_t>& bytes)
        : ByteReader(bytes.data(), bytes.size()) {}

    template <typename T>
    T Get() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        GetBytes(&value, sizeof value);
        return value;
    }
    template <typename T>
    void Into(T& value) {
        value = Get<T>();
    }
    // A bool is read as a byte: anything but 0 or 1 is not one.
    void Into(bool& value) {
        const uint8_t byte = Get<uint8_t>();
        if (byte > 1) ok_ = false;
        value = byte == 1;
    }
    bool GetBytes(void* data, size_t size) {
        if (size == 0) return ok_;  // data may be null then
        if (!ok_ || Left() < size) {
            ok_ = false;
            std::memset(data, 0, size);
            return false;
        }
        std::memcpy(data, at_, size);
        at_ += size;
        return true;
    }
    std::string GetString() {
        const uint32_t size = Get<uint32_t>();
        if (!ok_ || Left() < size) {
            ok_ = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(at_), size);
        at_ += size;
        return text;
    }
    size_t Left() const { return static_cast<size_t>(end_ - at_); }
    bool Ok() const { return ok_; }
    // Everything read, nothing left over.
    bool Finished() const { return ok_ && at_ == end_; }

  private:
    const uint8_t* at_;
    const uint8_t* end_;
    bool ok_ = true;
};

}  // namespace ambrel
