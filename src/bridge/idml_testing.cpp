#include "bridge/idml_testing.h"

#include <zip.h>

#include <pugixml.hpp>
#include <stdexcept>

#include "bridge/idml_package.h"

namespace sorane {

std::string WriteTestZip(const std::vector<ZipTestEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (archive == nullptr) throw std::runtime_error("cannot start a zip archive");
  zip_source_keep(source);
  for (const ZipTestEntry& entry : entries) {
    zip_source_t* data =
        zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("cannot add " + entry.name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    // A fixed time, so that the same entries make the same bytes.
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 1700000000, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write the zip archive");
  zip_stat_t stat;
  zip_stat_init(&stat);
  zip_source_stat(source, &stat);
  std::string out(static_cast<size_t>(stat.size), '\0');
  zip_source_open(source);
  zip_source_read(source, out.data(), out.size());
  zip_source_close(source);
  zip_source_free(source);
  return out;
}

std::vector<RawEntry> RawEntries(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  std::vector<RawEntry> out;
  if (archive == nullptr) {
    zip_source_free(source);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    RawEntry entry{stat.name, stat.comp_method, stat.crc, std::string(stat.comp_size, '\0')};
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
    zip_fread(file, entry.compressed.data(), entry.compressed.size());
    zip_fclose(file);
    out.push_back(std::move(entry));
  }
  zip_discard(archive);
  return out;
}

std::string TestStoryXml(std::string_view self, std::string_view body) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<idPkg:Story xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
             "DOMVersion=\"16.0\">\n"
             "\t<Story Self=\"") +
         std::string(self) +
         "\" UserText=\"true\" IsEndnoteStory=\"false\" AppliedTOCStyle=\"n\" "
         "TrackChanges=\"false\" StoryTitle=\"$ID/\" AppliedNamedGrid=\"n\">\n"
         "\t\t<StoryPreference OpticalMarginAlignment=\"false\" OpticalMarginSize=\"12\" "
         "FrameType=\"TextFrameType\" StoryOrientation=\"Vertical\" "
         "StoryDirection=\"UnknownDirection\"/>\n"
         "\t\t<InCopyExportOption IncludeGraphicProxies=\"true\" "
         "IncludeAllResources=\"false\"/>\n" +
         std::string(body) + "\n\t</Story>\n</idPkg:Story>\n";
}

std::vector<ZipTestEntry> TestPackageEntries(const std::vector<TestStory>& stories) {
  std::string list;
  std::string references;
  for (const TestStory& story : stories) {
    list += (list.empty() ? "" : " ") + story.self;
    references += "\t<idPkg:Story src=\"Stories/Story_" + story.self + ".xml\"/>\n";
  }
  const std::string designmap =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<?aid style=\"50\" type=\"document\" readerVersion=\"6.0\" featureSet=\"257\" "
      "product=\"16.0(32)\" ?>\n"
      "<Document xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
      "DOMVersion=\"16.0\" Self=\"d\" StoryList=\"" +
      list +
      "\" ZeroPoint=\"0 0\" ActiveLayer=\"ub\" CMYKProfile=\"Japan Color 2001 Coated\">\n"
      "\t<Language Self=\"Language/$ID/Japanese\" Name=\"$ID/Japanese\"/>\n"
      "\t<idPkg:Styles src=\"Resources/Styles.xml\"/>\n"
      "\t<idPkg:Spread src=\"Spreads/Spread_ua1.xml\"/>\n"
      "\t<idPkg:BackingStory src=\"XML/BackingStory.xml\"/>\n" +
      references + "</Document>\n";
  std::vector<ZipTestEntry> entries{
      {"mimetype", std::string(kIdmlMediaType), true},
      {"designmap.xml", designmap},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
       "<rootfiles><rootfile full-path=\"designmap.xml\" media-type=\"text/xml\"/></rootfiles>"
       "</container>\n"},
      {"Resources/Styles.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<idPkg:Styles xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
       "DOMVersion=\"16.0\"><RootCharacterStyleGroup Self=\"u79\">"
       "<CharacterStyle Self=\"CharacterStyle/$ID/[No character style]\" Name=\"$ID/[No "
       "character style]\"/><CharacterStyle Self=\"CharacterStyle/強調\" Name=\"強調\" "
       "FontStyle=\"Bold\"/></RootCharacterStyleGroup></idPkg:Styles>\n"},
      {"Spreads/Spread_ua1.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<idPkg:Spread xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
       "DOMVersion=\"16.0\"><Spread Self=\"ua1\"><TextFrame Self=\"uf1\" ParentStory=\"" +
           (stories.empty() ? std::string() : stories.front().self) +
           "\"/></Spread></idPkg:Spread>\n"},
      {"XML/BackingStory.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<idPkg:BackingStory xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/"
       "packaging\" DOMVersion=\"16.0\"><XmlStory Self=\"ui\"><ParagraphStyleRange>"
       "<CharacterStyleRange><Content>裏の文</Content></CharacterStyleRange>"
       "</ParagraphStyleRange></XmlStory></idPkg:BackingStory>\n"},
  };
  for (const TestStory& story : stories) {
    entries.push_back({"Stories/Story_" + story.self + ".xml", story.xml});
  }
  return entries;
}

std::string MakeTestPackage(const std::vector<TestStory>& stories) {
  return WriteTestZip(TestPackageEntries(stories));
}

std::string ConcatenatedContent(std::string_view story_xml) {
  pugi::xml_document document;
  if (!document.load_buffer(story_xml.data(), story_xml.size(),
                            pugi::parse_default | pugi::parse_pi | pugi::parse_ws_pcdata,
                            pugi::encoding_utf8)) {
    throw std::runtime_error("the story is not well-formed XML");
  }
  struct Walker : pugi::xml_tree_walker {
    std::string text;
    bool for_each(pugi::xml_node& node) override {
      if (std::string_view(node.parent().name()) != "Content") return true;
      if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        text += node.value();
      } else if (node.type() == pugi::node_pi) {
        text += std::string("<?") + node.name() + " " + node.value() + "?>";
      }
      return true;
    }
  } walker;
  document.traverse(walker);
  return walker.text;
}

}  // namespace sorane
