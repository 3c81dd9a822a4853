// The link shape file: written by the compiler's writer, read back by the network's reader, with
// straight lines where a data set has no shapes, and every damage found at reading.
#include <cstring>
#include <functional>
#include <memory>

#include "network/link_shapes.h"
#include "tests/network/network_fixture.h"
#include "tools/writers/link_shape_writer.h"

namespace {

class LinkShapesTest : public NetworkTest {
 protected:
  void TearDown() override {
    net.reset();
    NetworkTest::TearDown();
  }
  // The square network, loaded, with a shape for the road n0-n1 (a bend to the south) and none
  // for the others.
  void SetUpSquare(bool withShapes) {
    builder = SquareNetwork();
    Write(builder);
    net = std::make_unique<RoadNetwork>(dirName());
    net->paramsWriteBack = false;
    ASSERT_TRUE(LoadNetwork(*net, NET_LINKS | NET_NODES));
    projection.originLon = 30;
    projection.originLat = 40;
    projection.meanLat = 40;
    if (!withShapes) return;
    bend = {projection.ToWgs84(0, 0), GeoPosition{39.99123456, 30.0045678}, projection.ToWgs84(100, 0)};
    std::string error;
    ASSERT_EQ(WriteLinkShapeFile((dirName() + "\\" + LINK_SHAPE_FILE).c_str(), net->LinkCount(),
                                 {builder.ForwardLink(0)}, {bend}, &error),
              0)
        << error;
  }
  static void ExpectSameLine(const std::vector<GeoPosition>& got, const std::vector<GeoPosition>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].lat, want[i].lat, 0.6e-7) << "point " << i;
      EXPECT_NEAR(got[i].lon, want[i].lon, 0.6e-7) << "point " << i;
    }
  }

  NetworkBuilder builder;
  std::unique_ptr<RoadNetwork> net;
  GridProjection projection;
  std::vector<GeoPosition> bend;
};

TEST_F(LinkShapesTest, StoredShapeBothWaysAndStraightLinesElsewhere) {
  SetUpSquare(true);
  LinkShapes shapes;
  std::string reason;
  ASSERT_EQ(ReadLinkShapes(*net, &shapes, &reason), LinkShapeStatus::Loaded) << reason;
  ExpectSameLine(LinkLine(*net, shapes, projection, builder.ForwardLink(0)), bend);
  std::vector<GeoPosition> reversed(bend.rbegin(), bend.rend());
  ExpectSameLine(LinkLine(*net, shapes, projection, builder.BackwardLink(0)), reversed);
  // The one-way road n1 -> n4 has no shape: the straight line between its nodes, both ways.
  const GeoPosition n1 = projection.ToWgs84(100, 0), n4 = projection.ToWgs84(200, 10);
  ExpectSameLine(LinkLine(*net, shapes, projection, builder.ForwardLink(5)), {n1, n4});
  ExpectSameLine(LinkLine(*net, shapes, projection, builder.BackwardLink(5)), {n4, n1});
  // The bend makes the road longer than its chord.
  EXPECT_GT(LineKm(LinkLine(*net, shapes, projection, builder.ForwardLink(0))),
            1.05 * LineKm({bend.front(), bend.back()}));
}

TEST_F(LinkShapesTest, DataSetWithoutShapesHasStraightLines) {
  SetUpSquare(false);
  LinkShapes shapes;
  std::string reason;
  EXPECT_EQ(ReadLinkShapes(*net, &shapes, &reason), LinkShapeStatus::Absent);
  EXPECT_FALSE(shapes.Loaded());
  // Every link, including those of the last node, finds its owner.
  for (LinkIndex l = 0; l < net->LinkCount(); ++l) {
    const std::vector<GeoPosition> line = LinkLine(*net, shapes, projection, l);
    ASSERT_EQ(line.size(), 2u);
    const NodeIndex target = net->LinkTarget(l);
    const GeoPosition end = projection.ToWgs84(net->NodeX(target), net->NodeY(target));
    EXPECT_DOUBLE_EQ(line[1].lat, end.lat);
    EXPECT_DOUBLE_EQ(line[1].lon, end.lon);
    const NodeIndex owner = net->LinkTarget(net->ReverseLink(l));
    const GeoPosition start = projection.ToWgs84(net->NodeX(owner), net->NodeY(owner));
    EXPECT_DOUBLE_EQ(line[0].lat, start.lat);
  }
}

TEST_F(LinkShapesTest, DamagedFilesAreRefusedWithTheReason) {
  SetUpSquare(true);
  const std::vector<uint8_t> good = ReadFile(LINK_SHAPE_FILE);
  ASSERT_GT(good.size(), 16u + 4u * (net->LinkCount() + 1));
  const size_t dataStart = 16 + 4 * (net->LinkCount() + 1);
  auto setU32 = [](std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) (*b)[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", [](auto* b) { b->clear(); }, "is not a shape file"},
      {"other magic", [](auto* b) { (*b)[0] = 'X'; }, "is not a shape file"},
      {"other network", [&](auto* b) { setU32(b, 8, net->LinkCount() + 2); }, "links; the network has"},
      {"cut short", [](auto* b) { b->pop_back(); }, "its counts make"},
      {"bytes added", [](auto* b) { b->push_back(0); }, "its counts make"},
      {"offsets descend", [&](auto* b) { setU32(b, 16 + 4, 0xFFFF); }, "damaged offset table"},
      {"point count past the record", [&](auto* b) { (*b)[dataStart] = 0x7F; }, "damaged shape (link"},
      {"a single point", [&](auto* b) { (*b)[dataStart] = 1; }, "damaged shape (link"},
      {"point off the globe",
       [&](auto* b) {
         // The first longitude's number made 2^31 (zigzag 2^32): five bytes 80 80 80 80 10.
         std::vector<uint8_t> big = {0x80, 0x80, 0x80, 0x80, 0x10};
         b->erase(b->begin() + static_cast<long>(dataStart) + 1, b->begin() + static_cast<long>(dataStart) + 6);
         b->insert(b->begin() + static_cast<long>(dataStart) + 1, big.begin(), big.end());
       },
       "damaged shape (link"},
      {"endless number", [&](auto* b) { std::memset(b->data() + dataStart + 1, 0xFF, b->size() - dataStart - 1); },
       "damaged shape (link"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(&bytes);
    WriteFile(LINK_SHAPE_FILE, bytes);
    LinkShapes shapes;
    std::string reason;
    EXPECT_EQ(ReadLinkShapes(*net, &shapes, &reason), LinkShapeStatus::Damaged) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    EXPECT_FALSE(shapes.Loaded()) << c.what;
  }
  // A directory in the file's place is no shape file either.
  fs::remove(dir / LINK_SHAPE_FILE);
  fs::create_directory(dir / LINK_SHAPE_FILE);
  LinkShapes shapes;
  std::string reason;
  EXPECT_EQ(ReadLinkShapes(*net, &shapes, &reason), LinkShapeStatus::Damaged);
}

TEST(LinkShapeCodec, KeepsPositionsToATenthOfAMicrodegreeAcrossTheGlobe) {
  const std::vector<std::vector<GeoPosition>> lines = {
      {{-89.9999999, -179.9999999}, {89.9999999, 179.9999999}, {0, 0}},
      {},
      {{41.01234567, 28.97654321}, {41.01234568, 28.97654322}},
  };
  LinkShapes shapes;
  std::string reason;
  ASSERT_TRUE(shapes.Parse(EncodeLinkShapes(lines), 3, &reason)) << reason;
  std::vector<GeoPosition> got;
  EXPECT_FALSE(shapes.Stored(1, &got));
  EXPECT_FALSE(shapes.Stored(3, &got));
  for (size_t l : {0u, 2u}) {
    ASSERT_TRUE(shapes.Stored(static_cast<LinkIndex>(l), &got));
    ASSERT_EQ(got.size(), lines[l].size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].lat, lines[l][i].lat, 0.51e-7);
      EXPECT_NEAR(got[i].lon, lines[l][i].lon, 0.51e-7);
    }
  }
}

}  // namespace
