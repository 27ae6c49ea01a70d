#include "tools/ag2d_builder.h"

#include <bit>
#include <cstring>

namespace sample_data {

namespace {

class Ag2dWriter {
 public:
  explicit Ag2dWriter(bool big) : big_(big) {}
  size_t size() const { return bytes_.size(); }
  void Grow(size_t n) {
    if (bytes_.size() < n) bytes_.resize(n, 0);
  }
  void U8(size_t at, uint8_t v) {
    Grow(at + 1);
    bytes_[at] = v;
  }
  void U16(size_t at, uint16_t v) {
    Grow(at + 2);
    if (big_) {
      bytes_[at] = static_cast<uint8_t>(v >> 8);
      bytes_[at + 1] = static_cast<uint8_t>(v);
    } else {
      bytes_[at] = static_cast<uint8_t>(v);
      bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  void U32(size_t at, uint32_t v) {
    Grow(at + 4);
    for (int i = 0; i < 4; ++i) {
      const int shift = big_ ? 24 - 8 * i : 8 * i;
      bytes_[at + i] = static_cast<uint8_t>(v >> shift);
    }
  }
  void F32(size_t at, float v) { U32(at, std::bit_cast<uint32_t>(v)); }
  void Raw(size_t at, const void* data, size_t n) {
    Grow(at + n);
    std::memcpy(bytes_.data() + at, data, n);
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  bool big_;
  std::vector<uint8_t> bytes_;
};

void Names(Ag2dWriter& w, size_t at, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    char text[16] = {};
    std::strncpy(text, names[i].c_str(), 15);
    w.Raw(at + 16 * i, text, 16);
  }
}

void Entries(Ag2dWriter& w, size_t at, const std::vector<Ag2dEntryDescription>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t e = at + 32 * i;
    w.U32(e, static_cast<uint32_t>(entries[i].value0));
    w.U32(e + 4, static_cast<uint32_t>(entries[i].value1));
    w.U32(e + 8, static_cast<uint32_t>(entries[i].nameIndex));
    w.U32(e + 12, static_cast<uint32_t>(entries[i].trackIndex));
    w.Grow(e + 32);
  }
}

void PlainKey(Ag2dWriter& w, size_t at, const Ag2dKeyDescription& k) {
  w.U32(at, static_cast<uint32_t>(k.frame));
  w.F32(at + 4, k.x);
  w.F32(at + 8, k.y);
  w.F32(at + 12, k.rotation);
  w.F32(at + 16, k.scaleX);
  w.F32(at + 20, k.scaleY);
  w.Raw(at + 24, k.colours[0].data(), 4);
  w.U8(at + 30, static_cast<uint8_t>(k.signedValues[0]));
  w.U8(at + 31, static_cast<uint8_t>(k.signedValues[1]));
  w.Raw(at + 32, k.extraBytes.data(), 4);
  w.F32(at + 36, k.extraFloat);
  for (int i = 0; i < 4; ++i) w.F32(at + 40 + 4 * i, k.rect[i]);
}

void QuadKey(Ag2dWriter& w, size_t at, const Ag2dKeyDescription& k) {
  w.U32(at, static_cast<uint32_t>(k.frame));
  w.F32(at + 4, k.x);
  w.F32(at + 8, k.y);
  w.F32(at + 12, k.rotation);
  w.F32(at + 16, k.scaleX);
  w.F32(at + 20, k.scaleY);
  for (int c = 0; c < 4; ++c) w.Raw(at + 24 + 4 * c, k.colours[c].data(), 4);
  w.U8(at + 42, static_cast<uint8_t>(k.signedValues[0]));
  w.U8(at + 43, static_cast<uint8_t>(k.signedValues[1]));
  w.Raw(at + 44, k.extraBytes.data(), 4);
  w.F32(at + 48, k.extraFloat);
  for (int i = 0; i < 4; ++i) w.F32(at + 52 + 4 * i, k.rect[i]);
  for (int i = 0; i < 2; ++i) {
    w.F32(at + 68 + 4 * i, k.pair[i]);
    w.F32(at + 76 + 4 * i, k.anchor[i]);
    w.F32(at + 84 + 4 * i, k.outgoing[i]);
    w.F32(at + 92 + 4 * i, k.incoming[i]);
  }
  w.U32(at + 100, k.keyFlags);
  w.U32(at + 104, k.keyWord);
}

// The value slots of a packed key, in the slot order of the layout version.
std::vector<uint32_t> Slots(uint16_t version, uint32_t flags, const Ag2dKeyDescription& k) {
  std::vector<uint32_t> s;
  auto f = [&](float v) { s.push_back(std::bit_cast<uint32_t>(v)); };
  auto bytes = [&](const uint8_t* b) {
    s.push_back(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
  };
  auto colour = [&](const std::array<uint8_t, 4>& c) {
    bytes(c.data());
    const uint8_t second[4] = {0, 0, static_cast<uint8_t>(k.signedValues[0]), static_cast<uint8_t>(k.signedValues[1])};
    bytes(second);
  };
  auto extra = [&] {
    bytes(k.extraBytes.data());
    f(k.extraFloat);
  };
  if (version == 0) {
    if (flags & 0x1) f(k.x), f(k.y);
    if (flags & 0x8) f(k.rotation);
    if (flags & 0x2) f(k.scaleX), f(k.scaleY);
    if (flags & 0x4) colour(k.colours[0]);
    if (flags & 0x10) extra();
    if (flags & 0x60) {
      for (float r : k.rect) f(r);
    }
  } else if (version == 1) {
    if (flags & 0x10000) s.push_back(k.keyFlags), s.push_back(k.keyWord);
    if (flags & 0x1) f(k.x), f(k.y);
    if (flags & 0x2000) f(k.anchor[0]), f(k.anchor[1]);
    if (flags & 0x4000) f(k.outgoing[0]), f(k.outgoing[1]);
    if (flags & 0x8000) f(k.incoming[0]), f(k.incoming[1]);
    if (flags & 0x8) f(k.rotation);
    if (flags & 0x2) f(k.scaleX), f(k.scaleY);
    if (flags & 0x4) {
      colour(k.colours[0]);
      for (int c = 1; c < 4; ++c) {
        if (flags & (0x400u << (c - 1))) bytes(k.colours[c].data());
      }
    }
    if (flags & 0x10) extra();
    if (flags & 0x20) f(k.rect[0]), f(k.rect[1]);
    if (flags & 0x40) f(k.rect[2]), f(k.rect[3]);
    if (flags & 0x200) f(k.pair[0]), f(k.pair[1]);
  }
  return s;
}

}  // namespace

std::array<uint8_t, 8> Ag2dFloatPair(float a, float b) {
  return Ag2dWordPair(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b));
}

std::array<uint8_t, 8> Ag2dWordPair(uint32_t a, uint32_t b) {
  std::array<uint8_t, 8> out{};
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(a >> (24 - 8 * i));
    out[4 + i] = static_cast<uint8_t>(b >> (24 - 8 * i));
  }
  return out;
}

std::vector<uint8_t> BuildAg2dTagged(const Ag2dDescription& d) {
  Ag2dWriter w(true);
  w.Raw(0, "AG2D", 4);
  w.U16(8, d.version);
  w.U32(12, static_cast<uint32_t>(d.frameCount));
  const size_t names = 48;
  const size_t entries = names + 16 * d.names.size();
  const size_t tracks = entries + 32 * d.entries.size();
  const size_t stride = d.version == 0 ? 128 : d.version == 1 ? 24 : 16;
  size_t data = tracks + stride * d.tracks.size();
  w.U32(16, static_cast<uint32_t>(d.names.size()));
  w.U32(20, static_cast<uint32_t>(names));
  w.U32(24, static_cast<uint32_t>(d.entries.size()));
  w.U32(28, static_cast<uint32_t>(entries));
  w.U32(32, static_cast<uint32_t>(d.tracks.size()));
  w.U32(36, static_cast<uint32_t>(tracks));
  w.Grow(data);
  w.U32(44, static_cast<uint32_t>(data));
  Names(w, names, d.names);
  Entries(w, entries, d.entries);
  for (size_t i = 0; i < d.tracks.size(); ++i) {
    const Ag2dTrackDescription& t = d.tracks[i];
    const size_t record = tracks + stride * i;
    w.U32(record, t.flags);
    w.U16(record + 6, static_cast<uint16_t>(t.evaluatorKind));
    w.U16(record + 10, static_cast<uint16_t>(t.parent));
    const Ag2dKeyDescription none;
    const Ag2dKeyDescription& a = t.keys.empty() ? none : t.keys[0];
    const Ag2dKeyDescription& b = t.keys.size() < 2 ? a : t.keys[1];
    if (d.version == 0) {
      PlainKey(w, record + 16, a);
      PlainKey(w, record + 72, b);
    } else if (d.version == 1) {
      w.U8(record + 16, t.keyKind);
      w.U32(record + 20, static_cast<uint32_t>(data));
      if (t.keyKind == 1) {
        QuadKey(w, data, a);
        QuadKey(w, data + 108, b);
        data += 216;
      } else {
        PlainKey(w, data, a);
        PlainKey(w, data + 56, b);
        data += 112;
      }
    }
    // Packed keys: every track has them, so the key cursor always has a key to stand on.
    w.U32(record + 12, static_cast<uint32_t>(data));
    const size_t base = data;
    const size_t count = t.keys.empty() ? 1 : t.keys.size();
    for (size_t k = 0; k < count; ++k) {
      const Ag2dKeyDescription& key = t.keys.empty() ? none : t.keys[k];
      const std::vector<uint32_t> slots = Slots(d.version, t.flags, key);
      const size_t next = data + 12 + 4 * slots.size();
      w.U32(data, static_cast<uint32_t>(key.frame));
      w.U32(data + 8, k + 1 < count ? static_cast<uint32_t>((next - base) / 4) : 0u);
      for (size_t n = 0; n < slots.size(); ++n) w.U32(data + 12 + 4 * n, slots[n]);
      w.Grow(next);
      data = next;
    }
  }
  return w.Take();
}

std::vector<uint8_t> BuildAg2dUntagged(const Ag2dDescription& d) {
  Ag2dWriter w(false);
  w.Raw(0, "D2GA", 4);
  const size_t names = 48;
  const size_t entries = names + 16 * d.names.size();
  const size_t headers = entries + 32 * d.entries.size();
  size_t data = headers + 16 * d.tracks.size();
  w.U32(16, static_cast<uint32_t>(d.entries.size()));
  w.U32(20, static_cast<uint32_t>(entries));
  w.U32(24, static_cast<uint32_t>(d.names.size()));
  w.U32(28, static_cast<uint32_t>(names));
  w.U32(32, static_cast<uint32_t>(d.tracks.size()));
  w.U32(40, static_cast<uint32_t>(headers));
  w.U32(44, static_cast<uint32_t>(d.frameCount));
  w.Grow(data);
  Names(w, names, d.names);
  Entries(w, entries, d.entries);
  for (size_t i = 0; i < d.tracks.size(); ++i) {
    const Ag2dTrackDescription& t = d.tracks[i];
    std::vector<Ag2dChannelDescription> channels;
    if (!t.channelsOnly && !t.keys.empty()) {
      bool corners = false;
      for (const Ag2dKeyDescription& k : t.keys) corners |= (k.keyFlags & 1) != 0;
      auto add = [&](int32_t kind, auto value) {
        Ag2dChannelDescription c;
        c.kind = kind;
        for (const Ag2dKeyDescription& k : t.keys) c.keys.push_back({k.frame, value(k)});
        channels.push_back(c);
      };
      auto colour = [](const Ag2dKeyDescription& k, int corner) {
        std::array<uint8_t, 8> v{};
        std::memcpy(v.data(), k.colours[corner].data(), 4);
        v[6] = static_cast<uint8_t>(k.signedValues[0]);
        v[7] = static_cast<uint8_t>(k.signedValues[1]);
        return v;
      };
      add(16, [](const Ag2dKeyDescription& k) { return Ag2dWordPair(k.keyFlags, k.keyWord); });
      add(0, [](const Ag2dKeyDescription& k) { return Ag2dFloatPair(k.x, k.y); });
      add(1, [](const Ag2dKeyDescription& k) { return Ag2dFloatPair(k.scaleX, k.scaleY); });
      add(3, [](const Ag2dKeyDescription& k) { return Ag2dFloatPair(k.rotation, 0.0f); });
      add(2, [&](const Ag2dKeyDescription& k) { return colour(k, 0); });
      add(4, [](const Ag2dKeyDescription& k) {
        std::array<uint8_t, 8> v = Ag2dFloatPair(0.0f, k.extraFloat);
        std::memcpy(v.data(), k.extraBytes.data(), 4);
        return v;
      });
      add(5, [](const Ag2dKeyDescription& k) { return Ag2dFloatPair(k.rect[0], k.rect[1]); });
      add(6, [](const Ag2dKeyDescription& k) { return Ag2dFloatPair(k.rect[2], k.rect[3]); });
      add(9, [](const Ag2dKeyDescription& k) { return Ag2dFloatPair(k.pair[0], k.pair[1]); });
      if (corners) {
        for (int c = 1; c < 4; ++c) add(9 + c, [&](const Ag2dKeyDescription& k) { return colour(k, c); });
      }
    }
    channels.insert(channels.end(), t.channels.begin(), t.channels.end());
    const size_t header = headers + 16 * i;
    w.U32(header, static_cast<uint32_t>(channels.size()));
    w.U32(header + 4, static_cast<uint32_t>(static_cast<int32_t>(t.parent)));
    w.U32(header + 8, static_cast<uint32_t>(data));
    const size_t table = data;
    data += 16 * channels.size();
    w.Grow(data);
    for (size_t c = 0; c < channels.size(); ++c) {
      const Ag2dChannelDescription& ch = channels[c];
      const size_t at = table + 16 * c;
      w.U32(at, static_cast<uint32_t>(data));
      w.U32(at + 4, static_cast<uint32_t>(data + 16 * ch.keys.size()));
      w.U32(at + 8, static_cast<uint32_t>(ch.kind));
      const bool twoWords = ch.kind >= 0 && ch.kind <= 16 && ((0x1E3EBu >> ch.kind) & 1);
      for (const Ag2dChannelDescription::Key& key : ch.keys) {
        std::array<uint8_t, 8> v = key.value;
        // Words are stored little-endian; colour bytes (and the bytes of kind 4) as they are.
        for (int word = 0; word < 2; ++word) {
          if (twoWords || (ch.kind == 4 && word == 1)) {
            std::swap(v[4 * word], v[4 * word + 3]);
            std::swap(v[4 * word + 1], v[4 * word + 2]);
          }
        }
        w.Raw(data, v.data(), 8);
        w.U32(data + 8, static_cast<uint32_t>(key.frame));
        w.Grow(data + 16);
        data += 16;
      }
    }
  }
  return w.Take();
}

}  // namespace sample_data
