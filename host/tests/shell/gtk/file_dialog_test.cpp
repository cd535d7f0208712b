/*
 * Tests make_file_filter, which turns a JSON filter description with a name and extensions into a
 * GtkFileFilter, by asking the filter about display names the way the file chooser does.
 */
#include "shell/gtk/file_dialog.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

namespace murvex::shell::gtk {
namespace {

// Whether the filter shows a file of this name, as the file chooser asks it.
bool shows(GtkFileFilter* filter, const char* name) {
  // Only the display name is filled in, so the filter must judge by name alone.
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

TEST(FileDialog, EveryFileFilterShowsFilesWithoutADot) {
  // g_object_ref_sink takes the floating reference, so the unref at the end frees the filter.
  GtkFileFilter* all = g_object_ref_sink(make_file_filter(Json::parse(R"({"name":"全部文件","extensions":["*"]})")));
  EXPECT_STREQ(gtk_file_filter_get_name(all), "全部文件");
  for (const char* name : {"server.crt", "README", "id_ed25519", ".hidden", "a.b.key"})
    EXPECT_TRUE(shows(all, name)) << name;
  g_object_unref(all);
}

TEST(FileDialog, ExtensionFiltersShowOnlyTheirExtensions) {
  GtkFileFilter* certs = g_object_ref_sink(
      make_file_filter(Json::parse(R"({"name":"证书 / 密钥","extensions":["crt","pem","cer","key",7]})")));
  for (const char* name : {"server.crt", "chain.pem", "site.cer", "private.key"})
    EXPECT_TRUE(shows(certs, name)) << name;
  // A bare name equal to an extension, and a name whose last suffix is something else, both stay
  // hidden.
  for (const char* name : {"README", "crt", "notes.txt", "server.crt.bak"}) EXPECT_FALSE(shows(certs, name)) << name;
  g_object_unref(certs);
}

}  // namespace
}  // namespace murvex::shell::gtk
