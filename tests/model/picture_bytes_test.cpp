/*
 * Tests PictureBytes, an unchangeable byte buffer that its copies share, and SharedPicture, an
 * optional PixelImage that its copies share too. Equality compares contents, while
 * SharesBufferWith and SharesPictureWith tell whether two holders point at one buffer or picture.
 * A PictureBytes can also hold bytes that lie inside another object, through an aliasing
 * shared_ptr, and it keeps that object alive.
 */
#include "model/picture_bytes.hpp"

#include <gtest/gtest.h>

#include "model/shared_picture.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

TEST(PictureBytes, EqualityComparesTheBytes) {
  EXPECT_EQ(PictureBytes(), PictureBytes(std::vector<std::uint8_t>{}));
  std::vector<std::uint8_t> a(5000, 7);
  std::vector<std::uint8_t> b = a;
  EXPECT_EQ(PictureBytes::CopyOf(a), PictureBytes::CopyOf(b));
  // Only the last of 5000 bytes differs here, and after that there is one extra byte. Both make
  // the values unequal, and a PictureBytes also compares equal to a plain vector with the same
  // bytes.
  b[4999] = 8;
  EXPECT_NE(PictureBytes::CopyOf(a), PictureBytes::CopyOf(b));
  b = a;
  b.push_back(7);
  EXPECT_NE(PictureBytes::CopyOf(a), PictureBytes::CopyOf(b));
  EXPECT_EQ(PictureBytes::CopyOf(a), a);
  EXPECT_FALSE(PictureBytes::CopyOf(a) == b);
}

TEST(PictureBytes, TakesTheVectorOverAndCopiesShareIt) {
  std::vector<std::uint8_t> bytes = {1, 2, 3};
  const std::uint8_t* buffer = bytes.data();
  const PictureBytes taken(std::move(bytes));
  EXPECT_EQ(taken.data(), buffer) << "taking the vector over copies nothing";
  const PictureBytes copy = taken;
  EXPECT_TRUE(copy.SharesBufferWith(taken));
  // CopyOf makes a buffer of its own, and two empty values share nothing.
  EXPECT_FALSE(PictureBytes::CopyOf(taken).SharesBufferWith(taken));
  EXPECT_FALSE(PictureBytes().SharesBufferWith(PictureBytes()));
  const std::span<const std::uint8_t> view = copy;  // passes where bytes are expected
  EXPECT_EQ(view.size(), 3u);
  EXPECT_EQ(view[2], 3);
}

// Bytes that live elsewhere (a mapped file) stay readable as long as a holder lives.
TEST(PictureBytes, KeepsTheOwnerOfBytesItPointsIntoAlive) {
  auto owner =
      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  const std::weak_ptr<const std::vector<std::uint8_t>> watch = owner;
  // Each aliasing shared_ptr shares ownership of the vector but points one byte into it, so part
  // still reads {2, 3, 4} after owner is reset.
  PictureBytes part(std::shared_ptr<const std::uint8_t>(owner, owner->data() + 1), 3);
  PictureBytes shorter(std::shared_ptr<const std::uint8_t>(owner, owner->data() + 1), 2);
  owner.reset();
  EXPECT_EQ(part, std::vector<std::uint8_t>({2, 3, 4}));
  PictureBytes copy = part;
  EXPECT_TRUE(copy.SharesBufferWith(part));
  // The same start with a length of 2 against 3 does not count as sharing.
  EXPECT_FALSE(shorter.SharesBufferWith(part));
  // Every holder of the vector must be emptied, shorter included, before the weak_ptr expires.
  part = copy = shorter = PictureBytes();
  EXPECT_TRUE(watch.expired());
}

TEST(SharedPicture, ReadsLikeAnOptionalPictureAndComparesPixels) {
  const PixelImage red = SolidImage(4, 4, Opaque(255, 0, 0));
  SharedPicture none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none, SharedPicture(std::nullopt));
  const SharedPicture picture = red;
  ASSERT_TRUE(picture);
  EXPECT_EQ(*picture, red);
  EXPECT_EQ(picture->Width(), 4);
  EXPECT_NE(picture, none);
  // Equality compares pixels, so an equal picture made separately is equal, and one blue step of
  // difference makes them unequal.
  EXPECT_EQ(picture, SharedPicture(SolidImage(4, 4, Opaque(255, 0, 0))));
  EXPECT_NE(picture, SharedPicture(SolidImage(4, 4, Opaque(255, 0, 1))));
  const SharedPicture copy = picture;
  EXPECT_TRUE(copy.SharesPictureWith(picture));
  SharedPicture cleared = picture;
  // reset empties only this holder; the picture it shared remains in picture.
  cleared.reset();
  EXPECT_FALSE(cleared.has_value());
  EXPECT_TRUE(picture.has_value());
}

}  // namespace
}  // namespace tesselink
