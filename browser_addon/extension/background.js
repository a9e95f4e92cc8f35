// QuJarGet: hands the page the user is reading (its title, address and anchors) or one link
// to the novel downloader QuGeterDlg through the native messaging host QuJarGetHost.
"use strict";

const HOST = "org.quillo.qujarget";
// The host reads messages of up to 1 MiB; the page is cut to fit, links in document order.
const MAX_MESSAGE_BYTES = 1000000;
const MENU_ID = "qujarget-link";

// Runs in the page: the title, the address and each anchor's href and inner text, in
// document order. document.links also holds image-map areas, which are skipped.
function collectPage() {
  const links = [];
  for (const el of document.links) {
    if (el.tagName !== "A") continue;
    links.push({ href: el.href, text: el.innerText || "" });
  }
  return { title: document.title, url: document.URL, links };
}

function utf8Length(text) {
  return new TextEncoder().encode(text).length;
}

// The GetDocument message, with as many links as fit the host's limit.
function pageMessage(page) {
  const message = { method: "GetDocument", title: page.title, url: page.url, links: [] };
  let size = utf8Length(JSON.stringify(message));
  for (const link of page.links) {
    const add = utf8Length(JSON.stringify(link)) + 1;
    if (size + add > MAX_MESSAGE_BYTES) break;
    message.links.push(link);
    size += add;
  }
  return message;
}

// The host's answer; a failure to reach the host is marked as such.
function sendToHost(message) {
  return chrome.runtime.sendNativeMessage(HOST, message).catch((error) => {
    throw Object.assign(new Error(error && error.message ? error.message : String(error)), { fromHost: true });
  });
}

// Hands the page of the tab over; resolves with the host's answer.
async function handOverPage(tab) {
  const [injection] = await chrome.scripting.executeScript({ target: { tabId: tab.id }, func: collectPage });
  if (!injection || !injection.result) throw new Error("the page could not be read");
  return sendToHost(pageMessage(injection.result));
}

function handOverLink(url) {
  return sendToHost({ method: "AddUrl", url });
}

// The toolbar button's own tooltip (manifest.json), shown again once a hand-over worked.
const TITLE = "用 QuGeterDlg 下载本页的链接";
const HOST_MISSING =
  "QuJarGet 找不到本机程序 " + HOST + " (QuJarGetHost)：它没有为这个浏览器安装。" +
  "请在 Quillo 的目录中运行 ./quillo.sh get (它为 Chromium、Chrome、Brave、Edge、Vivaldi 和 Firefox 安装)；" +
  "浏览器用自己的配置目录 (--user-data-dir) 时，运行 " +
  "bash browser_addon/extension/install_host.sh --dir 该目录 \"$PWD/build/release/browser_addon/QuJarGetHost\"，" +
  "然后再试。";

// What the user is told when a hand-over failed before the host answered: the browser could
// not reach the host (Chromium says it is "not found" or "forbidden", Firefox has "No such
// native application"), or the page could not be read (a browser's own page).
function problemOf(error) {
  const text = String(error && error.message ? error.message : error);
  if (!error || !error.fromHost) return "QuJarGet 无法读取这个网页：" + text;
  if (/not found|forbidden|no such native application/i.test(text)) return HOST_MISSING;
  return "QuJarGet 无法与本机程序 " + HOST + " (QuJarGetHost) 通信：" + text;
}

// A failure shows on the toolbar button: a red "!" and the reason as its tooltip; a
// hand-over that worked takes them away.
async function show(problem) {
  if (problem) console.error("QuJarGet:", problem);
  await chrome.action.setBadgeBackgroundColor({ color: "#C00000" });
  await chrome.action.setBadgeText({ text: problem ? "!" : "" });
  await chrome.action.setTitle({ title: problem ? problem : TITLE });
}

// Runs a hand-over and shows its outcome: the host's error answer, or why the host could not
// be reached. Resolves with the host's answer (undefined when there was none).
async function deliver(handOver) {
  let answer;
  try {
    answer = await handOver();
  } catch (error) {
    await show(problemOf(error));
    return undefined;
  }
  await show(answer && answer.error ? "QuJarGet: " + answer.error : "");
  return answer;
}

chrome.action.onClicked.addListener((tab) => deliver(() => handOverPage(tab)));

chrome.runtime.onInstalled.addListener(() => {
  chrome.contextMenus.create({ id: MENU_ID, title: "用 QuGeterDlg 下载该链接", contexts: ["link"] });
});

chrome.contextMenus.onClicked.addListener((info) => {
  if (info.menuItemId === MENU_ID && info.linkUrl) deliver(() => handOverLink(info.linkUrl));
});
