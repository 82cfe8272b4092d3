#!/usr/bin/env node
// Builds the help folder "docs" beside the program from the user guide: a page
// per section, the contents, the page on using help, a keyword index, and the
// topic map that gives every help context's topic the nearest section's page.
// Usage: make-help-docs.js user-guide.md HelpContexts.cpp out-folder
'use strict';
const fs = require('fs');
const path = require('path');
const [guideFile, contextsFile, out] = process.argv.slice(2);

const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const inline = (s) =>
  esc(s)
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, '[$1]')
    .replace(/\[([^\]]+)\]\(([^)]+)\)/g, '$1')
    .replace(/\*\*([^*]+)\*\*/g, '<b>$1</b>')
    .replace(/`([^`]+)`/g, '<code>$1</code>')
    .replace(/(^|[^*])\*([^*\s][^*]*)\*/g, '$1<i>$2</i>');
const page = (title, body) =>
  `<html><head><meta charset="utf-8"><title>${esc(title)}</title></head><body>\n<h1>${esc(title)}</h1>\n${body}</body></html>\n`;

// Sections: "## " starts a page, "### " a heading inside it.
const lines = fs.readFileSync(guideFile, 'utf8').split('\n');
const sections = [];
let current = null;
for (const line of lines) {
  if (line.startsWith('## ')) sections.push((current = { title: line.slice(3).trim(), lines: [], subs: [] }));
  else if (current) {
    if (line.startsWith('### ')) current.subs.push(line.slice(4).trim());
    current.lines.push(line);
  }
}
sections.forEach((s, i) => (s.file = `s${String(i + 1).padStart(2, '0')}.htm`));

function body(md) {
  const html = [];
  let para = [], list = null, code = null;
  const flush = () => {
    if (para.length) html.push(`<p>${inline(para.join(' '))}</p>`);
    para = [];
    if (list) html.push(`<ul>${list.map((l) => `<li>${inline(l)}</li>`).join('')}</ul>`);
    list = null;
  };
  for (const line of md) {
    if (code) {
      if (line.startsWith('```')) {
        html.push(`<pre>${esc(code.join('\n'))}</pre>`);
        code = null;
      } else code.push(line);
      continue;
    }
    if (line.startsWith('```')) { flush(); code = []; continue; }
    if (line.startsWith('### ')) { flush(); html.push(`<h2>${inline(line.slice(4))}</h2>`); continue; }
    const item = line.match(/^\s*(?:[-*]|\d+\.)\s+(.*)/);
    if (item) {
      if (para.length) { html.push(`<p>${inline(para.join(' '))}</p>`); para = []; }
      (list = list || []).push(item[1]);
      continue;
    }
    if (!line.trim()) { flush(); continue; }
    if (list && /^\s/.test(line)) { list[list.length - 1] += ' ' + line.trim(); continue; }
    if (line.startsWith('|')) { flush(); html.push(`<p>${inline(line)}</p>`); continue; }
    if (list) flush();
    para.push(line.trim());
  }
  flush();
  return html.join('\n') + '\n';
}

fs.mkdirSync(out, { recursive: true });
const links = sections.map((s) => `<li><a href="${s.file}">${esc(s.title)}</a></li>`).join('\n');
const back = '<p><a href="index.htm">Содержание</a></p>\n';
for (const s of sections) fs.writeFileSync(path.join(out, s.file), page(s.title, body(s.lines) + back));
fs.writeFileSync(path.join(out, 'index.htm'), page('Содержание', `<ul>\n${links}\n</ul>\n<p><a href="keywords.htm">Указатель</a> · <a href="usage.htm">Как пользоваться справкой</a></p>\n`));
fs.writeFileSync(path.join(out, 'usage.htm'), page('Как пользоваться справкой',
  '<p>F1 открывает страницу окна, в котором вы работаете; Shift+F1 и «Содержание» — список разделов.</p>\n' +
  '<p>«Указатель» ищет слово, набранное в поле рядом с ним; без слова показывает все слова указателя.</p>\n' +
  '<p>«Назад» возвращает к предыдущей странице; ссылки на страницах открываются щелчком.</p>\n' + back));

// Keywords: the sections' and sub-sections' headings and the words set in bold.
const words = new Map();
const addWord = (w, file) => {
  w = w.replace(/[`*"]/g, '').trim();
  if (w && !words.has(w.toLowerCase())) words.set(w.toLowerCase(), [w, file]);
};
for (const s of sections) {
  addWord(s.title, s.file);
  s.subs.forEach((t) => addWord(t, s.file));
  for (const m of s.lines.join('\n').matchAll(/\*\*([^*]+)\*\*/g)) addWord(m[1], s.file);
  for (const m of s.lines.join('\n').matchAll(/"([А-Яа-яЁё][^"]{2,40})"/g)) addWord(m[1], s.file);
}
const sorted = [...words.values()].sort((a, b) => a[0].localeCompare(b[0], 'ru'));
fs.writeFileSync(path.join(out, 'keywords.txt'), sorted.map(([w, f]) => `${w}\t${f}`).join('\n') + '\n');
fs.writeFileSync(path.join(out, 'keywords.htm'),
  page('Указатель', `<ul>\n${sorted.map(([w, f]) => `<li><a href="${f}">${esc(w)}</a></li>`).join('\n')}\n</ul>\n` + back));

// Topics: the program's context table; each goes to the section its words point at.
const topics = [...fs.readFileSync(contextsFile, 'utf8').matchAll(/\{-?\d+, "(h8\.[^"]+)"\}/g)].map((m) => m[1]);
topics.push('h8.bk.overview', 'h8.bde.params');
const nearest = [
  [/rep\.|recalc/, /^Reports/],
  [/print|prnsetup|preview/, /^Printing/],
  [/msword|msexcel|ooo/, /^Tables to spreadsheets/],
  [/xml|db\.import|db\.export|block/, /^Exchange files/],
  [/users|pswd|reg$|relogin/, /^Users and rights/],
  [/db\.check|db\.unlock|db\.pack|db\.update|db\.create/, /^Checking the database/],
  [/setup\.net|db\.switch|bk\./, /^Network work/],
  [/bde/, /^Starting the program/],
  [/filter/, /journal/i],
  [/ed_hoz|hozop|prov|zur|zap_zo|tipop|move_prov|archiv|navigator/, /^The journal of operations/],
  [/scet|nu$|edit_nu|rekv|macro/, /^The chart of accounts/],
  [/setup\.|fonts|event|file_opt|menu\.setup|usr_mnu|favbln|favor_blw/, /^Settings/],
  [/text_editor|find|replace|select_all|cut|copy|paste/, /^The text editor/],
  [/compiler|comp_set|libs|sel_func|blank|blw|formul|dbf|db_field|macro|calcul|calend|enter_value|list_sel|pick/, /^Libraries and programs/],
  [/chart/, /^Graphs/],
  [/menu\./, /^The main menu/],
];
const map = topics.map((t) => {
  for (const [re, title] of nearest) {
    if (!re.test(t)) continue;
    const s = sections.find((x) => title.test(x.title));
    if (s) return `${t}\t${s.file}`;
  }
  return `${t}\tindex.htm`;
});
fs.writeFileSync(path.join(out, 'topics.txt'), [...new Set(map)].join('\n') + '\n');
