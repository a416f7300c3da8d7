// --stats-plot's picture: well-formed SVG (checked by a small XML reader),
// one mark per frame with a known time, the scene cuts at their demo times,
// the 30 and 60 fps lines, GPU time stacked where measured, seeks and pauses
// marked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver/StatsPlot.h"

namespace {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
};

// Every element of a well-formed XML text, in document order; fails the test
// on a tag left open, closed out of order, a bad attribute or a stray "<" or
// "&" in text.
std::vector<Element> ReadXml(const std::string& text) {
  std::vector<Element> elements;
  std::vector<std::string> open;
  size_t at = 0;
  if (text.rfind("<?xml", 0) == 0) at = text.find("?>") + 2;
  while (at < text.size()) {
    const size_t tag = text.find('<', at);
    const std::string between = text.substr(at, tag - at);
    for (size_t amp = between.find('&'); amp != std::string::npos; amp = between.find('&', amp + 1))
      EXPECT_TRUE(std::regex_search(between.substr(amp), std::regex("^&(amp|lt|gt|quot|#[0-9]+);")))
          << "stray & in: " << between;
    if (tag == std::string::npos) break;
    const size_t end = text.find('>', tag);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated tag";
      break;
    }
    std::string inside = text.substr(tag + 1, end - tag - 1);
    EXPECT_EQ(inside.find('<'), std::string::npos) << inside;
    at = end + 1;
    if (inside[0] == '/') {
      if (open.empty() || open.back() != inside.substr(1)) {
        ADD_FAILURE() << "closing " << inside << " while " << (open.empty() ? "nothing" : open.back()) << " is open";
        break;
      }
      open.pop_back();
      continue;
    }
    const bool selfClosing = inside.back() == '/';
    if (selfClosing) inside.pop_back();
    Element element;
    std::smatch match;
    std::regex_search(inside, match, std::regex("^[A-Za-z][A-Za-z0-9-]*"));
    element.name = match.str();
    std::string rest = inside.substr(element.name.size());
    static const std::regex attribute("^\\s+([A-Za-z][A-Za-z0-9:-]*)=\"([^\"<]*)\"");
    while (std::regex_search(rest, match, attribute)) {
      EXPECT_FALSE(element.attributes.count(match[1])) << "attribute twice: " << match[1];
      element.attributes[match[1]] = match[2];
      rest = match.suffix();
    }
    EXPECT_TRUE(std::regex_match(rest, std::regex("\\s*"))) << "bad attributes in <" << inside << ">";
    elements.push_back(element);
    if (!selfClosing) open.push_back(element.name);
  }
  EXPECT_TRUE(open.empty()) << "left open: " << (open.empty() ? "" : open.back());
  return elements;
}

size_t CountClass(const std::vector<Element>& elements, const std::string& name) {
  size_t count = 0;
  for (const Element& element : elements) {
    auto found = element.attributes.find("class");
    count += found != element.attributes.end() && found->second == name;
  }
  return count;
}

TEST(StatsPlot, OneMarkPerFrameCutsAtTheirTimesAndGpuTimeStacked) {
  // 60 frames through the whole demo, 20 ms each but two slow ones (one past
  // the scale), GPU time measured for the first 40, a seek and a pause.
  FrameStats stats(3, 100);
  PassTimer::FrameTimes gpu;
  gpu.count = 4;
  const char* names[] = {"Sky pass", PassTimer::Downsampling, PassTimer::Blur, PassTimer::Blend};
  for (size_t i = 0; i < 4; ++i) {
    std::snprintf(gpu.spans[i].name, PassTimer::NameSize, "%s", names[i]);
    gpu.spans[i].seconds = 0.002f;
  }
  for (int i = 0; i < 60; ++i) {
    const float t = i * 0.8f;
    const size_t entry = t < 10 ? 0 : t < 17.37f ? 1 : 2;
    const uint8_t marks = i == 20 ? FrameStats::Seeked : i == 30 ? FrameStats::PauseToggled | FrameStats::Paused : 0;
    gpu.frame = stats.BeginFrame(t, entry, marks);
    if (i < 40) stats.AddGpu(gpu);
    if (i < 59) stats.Add(entry, i == 5 ? 0.045f : i == 6 ? 2.5f : 0.020f);  // the last frame's end is not known
  }
  const std::string svg =
      StatsPlotSvg(stats, {{10.0f, "megpirosodik.grf"}, {17.37f, "end <&> \"finale\""}}, 48.37f);
  const std::vector<Element> elements = ReadXml(svg);
  ASSERT_FALSE(HasFailure()) << svg.substr(0, 3000);
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements[0].name, "svg");
  EXPECT_EQ(elements[0].attributes.at("xmlns"), "http://www.w3.org/2000/svg");

  EXPECT_EQ(CountClass(elements, "frame"), 59u);
  EXPECT_EQ(CountClass(elements, "seek"), 1u);
  EXPECT_EQ(CountClass(elements, "pause"), 1u);
  // The one beyond the scale sits on its top as a triangle.
  size_t triangles = 0;
  for (const Element& element : elements) triangles += element.name == "path" && element.attributes.count("class");
  EXPECT_EQ(triangles, 1u);

  // The cut lines: at 10 s and 17.37 s of a 48.37 s axis, x from 70 to 1010.
  std::map<std::string, double> cutX;
  for (size_t i = 0; i + 1 < elements.size(); ++i)
    if (elements[i].attributes.count("class") && elements[i].attributes.at("class") == "cut")
      cutX[elements[i].attributes.at("data-t")] = std::atof(elements[i + 1].attributes.at("x1").c_str());
  ASSERT_EQ(cutX.size(), 2u);
  EXPECT_NEAR(cutX["10"], 70 + 940 * 10 / 48.37, 0.01);
  EXPECT_NEAR(cutX["17.37"], 70 + 940 * 17.37 / 48.37, 0.01);
  EXPECT_NE(svg.find("end &lt;&amp;&gt; &quot;finale&quot; at 17.37 s"), std::string::npos);

  // 60 and 30 fps lines, labelled axes with units.
  EXPECT_EQ(CountClass(elements, "fps-line"), 2u);
  EXPECT_NE(svg.find(">demo time (s)<"), std::string::npos);
  EXPECT_NE(svg.find(">frame time (ms)<"), std::string::npos);
  EXPECT_NE(svg.find(">30 fps (33.3 ms)<"), std::string::npos);
  EXPECT_NE(svg.find(">60 fps (16.7 ms)<"), std::string::npos);

  // GPU time: one rectangle per part per measured frame, the scene's passes
  // at the bottom, each 2 ms high on the scale.
  size_t stacked = 0;
  bool inGpu = false;
  for (const Element& element : elements) {
    if (element.name == "g") inGpu = element.attributes.count("class") && element.attributes.at("class") == "gpu";
    if (inGpu && element.name == "rect") ++stacked;
  }
  EXPECT_EQ(stacked, 40u * 4);
}

TEST(StatsPlot, ARunWithoutFramesStillDrawsItsAxes) {
  FrameStats stats(3, 10);
  stats.gpuUnavailable = true;
  const std::string svg = StatsPlotSvg(stats, {{10.0f, "b"}, {17.37f, "c"}}, 48.37f);
  const std::vector<Element> elements = ReadXml(svg);
  EXPECT_FALSE(HasFailure());
  EXPECT_EQ(CountClass(elements, "frame"), 0u);
  EXPECT_EQ(CountClass(elements, "cut"), 2u);
  EXPECT_NE(svg.find("no GPU timer here"), std::string::npos);
}

}  // namespace
