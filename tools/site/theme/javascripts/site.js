// The guide's own script, after the theme's: it keeps the site's colour scheme the one that the
// reader's system asks for until the reader picks one with the header's switch, and shows the note
// of each picture or table whose box scrolls sideways.
(() => {
  // The theme keeps the scheme of the first visit, even once the system has changed its own; a
  // scheme that the reader picked is kept, marked by this key. The page's head has started it in the
  // system's scheme (main.html); this follows the system when it changes while the page is open.
  const chosen = "objectdemos.scheme-chosen";
  const inputs = [...document.querySelectorAll("input[data-md-color-media]")];
  let following = false;
  const follow = () => {
    if (localStorage.getItem(chosen)) return;
    const asked = inputs.find(input => matchMedia(input.getAttribute("data-md-color-media")).matches);
    if (asked && !asked.checked) {
      following = true;
      asked.click();
      following = false;
    }
  };
  for (const input of inputs) {
    input.addEventListener("change", () => {
      if (!following) localStorage.setItem(chosen, "yes");
    });
    matchMedia(input.getAttribute("data-md-color-media")).addEventListener("change", follow);
  }

  // Shows the note after each box of a picture or a table that is narrower than what it holds, which
  // then scrolls sideways; again whenever the box changes its width.
  const mark = box => {
    const note = box.nextElementSibling;
    if (note && note.classList.contains("picture-note")) {
      note.classList.toggle("picture-note--shown", box.scrollWidth > box.clientWidth + 0.5);
    }
  };
  const observer = new ResizeObserver(entries => entries.forEach(entry => mark(entry.target)));
  const watch = box => {
    observer.observe(box);
    for (const image of box.querySelectorAll("img")) image.addEventListener("load", () => mark(box));
  };
  document.querySelectorAll(".picture-box").forEach(watch);
  // The theme puts each table of a page into a box that scrolls, once the page is loaded: the
  // keyboard reaches it, a reader who hears the page is told what it holds, and it gets its note.
  const mendTables = () => {
    for (const box of document.querySelectorAll(".md-typeset__scrollwrap:not([tabindex])")) {
      const heads = [...box.querySelectorAll("thead th")].map(th => th.textContent.trim()).filter(Boolean);
      box.setAttribute("tabindex", "0");
      box.setAttribute("role", "region");
      box.setAttribute("aria-label", heads.length ? `Table: ${heads.join(", ")}` : "Table");
      const note = document.createElement("p");
      note.className = "picture-note";
      note.setAttribute("data-note", "Wider than the screen: scroll the table sideways to see all of it.");
      box.after(note);
      watch(box);
    }
  };
  // The theme's script takes the tabindex that the site's hook gives every code block away from the
  // blocks it mounts, where the screen has no hover (a phone's, a headless browser's): it is given
  // back each time, since the keyboard must reach a block that scrolls sideways.
  const keepTabindex = new MutationObserver(records => {
    for (const record of records) {
      if (!record.target.hasAttribute("tabindex")) record.target.setAttribute("tabindex", "0");
    }
  });
  const mendCode = () => {
    for (const code of document.querySelectorAll("pre > code")) {
      if (!code.hasAttribute("tabindex")) code.setAttribute("tabindex", "0");
      keepTabindex.observe(code, { attributes: true, attributeFilter: ["tabindex"] });
    }
  };
  const mend = () => {
    mendTables();
    mendCode();
  };
  if (typeof document$ !== "undefined") document$.subscribe(mend);
  else mend();
})();
