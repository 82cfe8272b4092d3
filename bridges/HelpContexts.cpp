#include "bridges/HelpContexts.h"

#include <windows.h>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"

namespace {

// Contexts 2047 and 501 stand twice: the first entry answers.
constexpr THelpContext kTable[] = {
    {801, "h8.menu.open"}, {2049, "h8.menu.open_table"}, {803, "h8.menu.save_as"}, {802, "h8.menu.save"},
    {2047, "h8.menu.save_all"}, {805, "h8.menu.save_block"}, {406, "h8.menu.load_block"}, {806, "h8.menu.clear"},
    {2037, "h8.menu.msword"}, {2038, "h8.menu.msexcel"}, {2040, "h8.menu.ooocalc"}, {2048, "h8.menu.ooowriter"},
    {2045, "h8.menu.savexmlfile"}, {2046, "h8.menu.loadxmlfile"}, {205, "h8.menu.add"}, {206, "h8.menu.delete"},
    {204, "h8.menu.modify"}, {202, "h8.menu.copy"}, {201, "h8.menu.cut"}, {203, "h8.menu.paste"},
    {3201, "h8.menu.find"}, {3202, "h8.menu.replace"}, {3203, "h8.menu.select_all"}, {3204, "h8.menu.file_find"},
    {811, "h8.menu.exit"}, {807, "h8.menu.print"}, {2014, "h8.menu.recalc"}, {100, "h8.menu.help_cont"},
    {1202, "h8.menu.help_pointer"}, {2047, "h8.menu.navigator"}, {501, "h8.menu.zap_blanks"},
    {4002, "h8.menu.compiler"}, {3501, "h8.menu.libs"}, {3500, "h8.menu.setup"}, {2018, "h8.menu.db.create"},
    {2020, "h8.menu.db.switch"}, {2030, "h8.menu.db.import"}, {2031, "h8.menu.db.export"},
    {2032, "h8.menu.db.pack"}, {2033, "h8.menu.db.update"}, {2034, "h8.menu.db.check"},
    {2035, "h8.menu.db.unlock"}, {2036, "h8.menu.db.relogin"}, {2042, "h8.menu.bk.backup"},
    {2043, "h8.menu.bk.restore"}, {2044, "h8.menu.bk.setup"}, {1201, "h8.menu.window"}, {4210, "h8.menu.garant"},
    {4211, "h8.menu.garant_ctx"}, {1205, "h8.menu.info"}, {1305, "h8.menu.sysinfo"}, {1404, "h8.menu.reg"},
    {1405, "h8.menu.about"}, {28888, "h8.menu.favbln"}, {28889, "h8.menu.usrmnu"}, {400, "h8.win.ed_hoz"},
    {701, "h8.win.edit_sceta"}, {702, "h8.win.edit_nu"}, {705, "h8.win.edit_macro"}, {706, "h8.win.edit_rekv"},
    {707, "h8.win.edit_zo"}, {501, "h8.win.zap_blank"}, {502, "h8.win.archiv"}, {704, "h8.win.ed_blanks"},
    {4000, "h8.win.compiler"}, {1008, "h8.win.text_editor"}, {13, "h8.win.blank_editor"},
    {703, "h8.win.edit_tipopers"}, {1231, "h8.win.edit_formul"}, {2001, "h8.win.blank_filling"},
    {2004, "h8.win.edit_charts"}, {2010, "h8.win.view_chart"}, {564, "h8.win.preview"}, {601, "h8.rep.obor_ved"},
    {602, "h8.rep.ostat_ved"}, {603, "h8.rep.dviz_sred"}, {607, "h8.rep.zap_ved"}, {606, "h8.rep.zap_zo"},
    {604, "h8.rep.chess"}, {605, "h8.rep.glav_kn"}, {608, "h8.rep.mat_otc"}, {403, "h8.dlg.hozop"},
    {404, "h8.dlg.prov"}, {405, "h8.dlg.filter"}, {402, "h8.dlg.select_tipop"}, {2003, "h8.dlg.tipoper"},
    {432, "h8.dlg.prnsetup"}, {1001, "h8.dlg.calcul"}, {410, "h8.dlg.calend"}, {617, "h8.dlg.zap_zo_form"},
    {401, "h8.dlg.new_zur"}, {2007, "h8.dlg.edit_zo"}, {2009, "h8.dlg.sel_chart"}, {2008, "h8.dlg.edit_chart"},
    {2012, "h8.dlg.blw_grapha"}, {2013, "h8.dlg.blw_frame"}, {4101, "h8.dlg.blw_button"},
    {4106, "h8.dlg.blw_colors"}, {4102, "h8.dlg.blw_option"}, {4103, "h8.dlg.blw_chart"},
    {4104, "h8.dlg.blw_meta"}, {4105, "h8.dlg.blw_custom"}, {4206, "h8.dlg.sel_func"},
    {4207, "h8.dlg.favor_blw"}, {4208, "h8.dlg.usr_mnu"}, {4209, "h8.dlg.pick_blw"}, {1152, "h8.dlg.dbf_sel"},
    {1153, "h8.dlg.db_fields"}, {1154, "h8.dlg.db_field_edit"}, {2021, "h8.dlg.blw_pic"},
    {3101, "h8.dlg.move_prov"}, {2022, "h8.dlg.dbf_edit"}, {4201, "h8.dlg.scet_sel_type"},
    {4202, "h8.dlg.scet_sel"}, {4203, "h8.dlg.enter_value"}, {4204, "h8.dlg.list_sel"}, {2005, "h8.dlg.macro"},
    {2006, "h8.dlg.rekv"}, {421, "h8.dlg.scet"}, {435, "h8.dlg.nu"}, {4001, "h8.dlg.comp_set"},
    {4010, "h8.dlg.event"}, {4011, "h8.dlg.pswd"}, {4012, "h8.dlg.tip"}, {4013, "h8.dlg.file_opt"},
    {708, "h8.setup.reports"}, {709, "h8.setup.formats"}, {759, "h8.setup.docum"}, {813, "h8.setup.hozop"},
    {4003, "h8.setup.dir"}, {4004, "h8.setup.hilight"}, {4005, "h8.setup.view"}, {4006, "h8.setup.fonts"},
    {4007, "h8.setup.users"}, {4008, "h8.setup.menu"}, {4009, "h8.setup.events"}, {2015, "h8.setup.net"},
    {710, "h8.setup.other"},
};
static_assert(std::size(kTable) == 138);

std::string gDocs;  // empty while help is off

constexpr int kBlankFile = 1, kTipOpFile = 2;

}  // namespace

std::span<const THelpContext> HelpContextTable() { return kTable; }

const char* HelpContextTopic(int context) {
  for (const THelpContext& c : kTable)
    if (c.context == context) return c.topic;
  return nullptr;
}

bool IsGuideHelpText(std::string_view text) { return !text.empty() && text[0] == '*'; }

std::string MakeGuideHelpText(std::string_view name) { return "*" + std::string(name); }

std::string FindDocsFolder(std::string_view programFolder) {
  std::string beside = AddBackslash(std::string(programFolder)) + "docs";
  if (DirExists(beside)) return beside;
  std::string current = ExpandPath("docs");
  return DirExists(current) ? current : std::string();
}

void HelpInit() {
  if (gDocs.empty()) gDocs = FindDocsFolder(ProgramFolder());
  if (!gDocs.empty() && !HelpViewerInit(gDocs.c_str())) gDocs.clear();
}

void HelpDone() {
  if (gDocs.empty()) return;
  HelpViewerDone();
  gDocs.clear();
}

bool HelpOn() { return !gDocs.empty(); }
std::string GetDocsFolder() { return gDocs; }

void HelpShowContents() {
  if (HelpOn()) HelpViewerContent();
}

void HelpShowUsage() {
  if (HelpOn()) HelpViewerUsage();
}

void HelpShowKeyword(const char* text) {
  if (HelpOn()) HelpViewerKeyword(text ? text : "");
}

void HelpShowTopic(const char* topic, const char* second) {
  if (HelpOn()) HelpViewerContext(topic, second);
}

void HelpShowContext(int context) {
  if (!HelpOn()) return;
  if (context == -3) return HelpViewerUsage();
  if (const char* topic = HelpContextTopic(context)) return HelpViewerContext(topic, nullptr);
  ShowErrorBox(nullptr, "Unknown help context #" + std::to_string(context));
}

bool HelpMenuItemRequest(std::string_view text, int fileKind, int context, std::string& name, const char*& topic) {
  if (!IsGuideHelpText(text)) return false;
  text.remove_prefix(1);
  size_t from = text.find_first_not_of(' '), to = text.find_last_not_of(' ');
  if (from == std::string_view::npos) return false;
  name.assign(text.substr(from, to - from + 1));
  topic = context ? HelpContextTopic(context)
          : fileKind == kBlankFile ? HelpContextTopic(2001)
          : fileKind == kTipOpFile ? HelpContextTopic(2003)
                                   : nullptr;
  return true;
}

void HelpForMenuItem(std::string_view text, int fileKind, int context) {
  std::string name;
  const char* topic = nullptr;
  if (HelpMenuItemRequest(text, fileKind, context, name, topic)) HelpViewerCommand(name.c_str(), topic);
}
