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

function sendToHost(message) {
  return chrome.runtime.sendNativeMessage(HOST, message);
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

function report(error) {
  console.error("QuJarGet:", error && error.message ? error.message : error);
}

chrome.action.onClicked.addListener((tab) => {
  handOverPage(tab).catch(report);
});

chrome.runtime.onInstalled.addListener(() => {
  chrome.contextMenus.create({ id: MENU_ID, title: "用 QuGeterDlg 下载该链接", contexts: ["link"] });
});

chrome.contextMenus.onClicked.addListener((info) => {
  if (info.menuItemId === MENU_ID && info.linkUrl) handOverLink(info.linkUrl).catch(report);
});
