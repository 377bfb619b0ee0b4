#!/usr/bin/python3
"""The web client in a real browser: headless Chromium driven by Selenium plays the built
server on a copy of the shipped world. Exits 77 (skipped) when Chromium, its driver or
Selenium is absent.

Usage: browser_test.py <brenmor binary> <shipped data directory> <screenshot directory>
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
if CHROMIUM is None or DRIVER is None:
    print("skipped: chromium or chromium-driver is not installed")
    sys.exit(77)

# Generous: nothing here depends on how fast anything is, only on its happening.
WAIT = 60


def start_server(binary, shipped, work):
    data = os.path.join(work, "data")
    os.makedirs(os.path.join(data, "players"))
    shutil.copytree(os.path.join(shipped, "zones"), os.path.join(data, "zones"))
    # One start location (the burners' clearing), so that both players meet there.
    for zone in os.listdir(os.path.join(data, "zones")):
        if zone == "ashgrove.kvz":
            continue
        path = os.path.join(data, "zones", zone)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(re.sub(r"(?m)^Start:\n", "", text))
    shutil.copytree(os.path.join(shipped, "web"), os.path.join(data, "web"))
    with open(os.path.join(shipped, "config.kvz"), encoding="utf-8") as f:
        config = f.read()
    config = re.sub(r"\nServer\.Port: .*\n", "\nServer.Port: 0\n", config)
    config = re.sub(r"\nServer\.WebPort: .*\n", "\nServer.WebPort: 0\n", config)
    with open(os.path.join(data, "config.kvz"), "w", encoding="utf-8") as f:
        f.write(config)
    server = subprocess.Popen([binary], cwd=work, stderr=subprocess.PIPE, text=True)
    found = {}
    ready = threading.Event()

    def read_log():
        for line in server.stderr:
            m = re.search(r"Accepting web connections on: 127\.0\.0\.1:(\d+)", line)
            if m:
                found["port"] = int(m.group(1))
                ready.set()
        ready.set()

    threading.Thread(target=read_log, daemon=True).start()
    ready.wait(WAIT)
    if "port" not in found:
        server.kill()
        raise SystemExit("the server did not open its web port")
    return server, found["port"]


def browser(work, name):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=900,700", f"--user-data-dir={os.path.join(work, name)}"):
        options.add_argument(arg)
    return webdriver.Chrome(service=Service(DRIVER), options=options)


class Player:
    def __init__(self, driver, url):
        self.d = driver
        self.d.get(url)
        self.wait_text("Enter your account ID")

    def output(self):
        return self.d.find_element(By.ID, "output").text

    def wait(self, condition, what):
        try:
            return WebDriverWait(self.d, WAIT).until(lambda d: condition())
        except Exception:
            raise AssertionError(f"gave up waiting for {what}; the page shows:\n{self.output()[-2000:]}")

    def wait_text(self, text, after=0):
        self.wait(lambda: text in self.output()[after:], repr(text))

    def type(self, line, field="input"):
        element = self.wait(lambda: self.visible(field), f"the {field} field")
        element.send_keys(line + Keys.ENTER)

    def visible(self, field):
        element = self.d.find_element(By.ID, field)
        return element if element.is_displayed() else None

    def say(self, line, then, field="input"):
        mark = len(self.output())
        self.type(line, field)
        self.wait_text(then, mark)

    def create(self, account, password, name):
        self.say("", "account ID")
        self.say(account, "password")
        # The server turned the echo off: the page shows a password field in place of the line.
        field = self.wait(lambda: self.visible("password"), "the password field")
        assert field.get_attribute("type") == "password"
        assert not self.visible("input")
        self.say(password, "again", "password")
        self.say(password, "name", "password")
        self.wait(lambda: self.visible("input"), "the echo to come back")
        self.say(name, "")
        self.say("m", "Select an option")
        self.say("1", "You can see")


def main():
    binary, shipped, shots = sys.argv[1:4]
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="brenmor-browser-")
    server, port = start_server(binary, shipped, work)
    url = f"http://127.0.0.1:{port}/"
    drivers = []
    try:
        drivers = [browser(work, "one"), browser(work, "two")]
        one = Player(drivers[0], url)
        one.create("browser account one", "browser password one", "Weboneer")
        # The description's colours are styled spans, and the status bar names the location.
        place = one.d.find_element(By.ID, "location").text
        assert place and place != "Not connected", place
        coloured = one.d.find_elements(By.CSS_SELECTOR, "#output span.f6")
        assert any(place in s.text for s in coloured), [s.text for s in coloured]
        one.d.save_screenshot(os.path.join(shots, "web-client.png"))

        two = Player(drivers[1], url)
        two.create("browser account two", "browser password two", "Webtwoer")
        one.wait_text("Webtwoer")
        one.say("say hello from the first browser", "hello from the first browser")
        two.wait_text("hello from the first browser")

        buttons = one.d.find_elements(By.CSS_SELECTOR, "#exits button")
        assert buttons, "no exit buttons"
        mark = len(one.output())
        buttons[0].click()
        one.wait(lambda: one.d.find_element(By.ID, "location").text not in ("", place),
                 "the next location")
        moved = one.d.find_element(By.ID, "location").text
        one.wait_text(moved, mark)
        one.d.save_screenshot(os.path.join(shots, "web-client-moved.png"))

        one.say("quit", "Select an option")
        one.type("0")
        one.wait_text("Bye bye...")
        one.wait(lambda: one.visible("reconnect"), "the reconnect button")
        one.d.save_screenshot(os.path.join(shots, "web-client-bye.png"))
        print(f"passed: screenshots in {shots}")
    finally:
        for d in drivers:
            d.quit()
        server.terminate()
        try:
            server.wait(WAIT)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
